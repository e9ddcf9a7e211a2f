/*
 * Writes a synthetic model as XML text: one Settings element holding governments, then producers,
 * then consumers, each an Entity with a colour, a position, attributes and Link children. A Writer
 * gathers the text and owns a Mersenne Twister seeded from the shape, so one shape always gives
 * the same text. The draws happen in a fixed order, so adding or moving a call to uniform or pick
 * changes every value drawn after it. Entities refer to one another only through the generated
 * names.
 */
#include "ModelGenerator.h"

#include <algorithm>
#include <charconv>
#include <random>
#include <string>

namespace {

// The shortest text that reads back as the same double; 32 bytes hold any such text.
std::string num(double v)
{
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

struct Writer {
    std::string out;
    std::mt19937 rng;
    explicit Writer(uint32_t seed) : rng(seed) {}

    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    void colour(int k)
    {
        // Each channel is 60 plus a multiple of k modulo 196, so it lies in 60 to 255; k=1 gives
        // R=97, G=131, B=173.
        out += " R=\"" + std::to_string(60 + (k * 37) % 196) + "\" G=\"" + std::to_string(60 + (k * 71) % 196) +
               "\" B=\"" + std::to_string(60 + (k * 113) % 196) + "\"";
    }
    void position(int k, int row)
    {
        // A hundred entities to a line, 5 units apart, each further hundred 4 units lower, with
        // each row 40 units down: k=150 in row 1 gives X=250, Y=-44.
        out += " X=\"" + num((k % 100) * 5.0) + "\" Y=\"" + num(-row * 40.0 - (k / 100) * 4.0) + "\" Z=\"0\"";
    }
    void link(const std::string& name, const std::string& type, const std::string& to, const std::string& toGov,
              const std::string& extra)
    {
        out += "    <Link Name=\"" + name + "\" Type=\"" + type + "\" LinkTo=\"" + to + "\" LinkToGov=\"" + toGov + "\"" +
               extra + "/>\n";
    }
};

}  // namespace

std::string generateModelXml(const GeneratedModelShape& shape)
{
    Writer w(shape.seed);
    // At least three entities, so each kind has one; governments are one per hundred, producers a
    // third of the rest and consumers the remainder: 1000 gives 10, 330 and 660.
    const int total = std::max(shape.entities, 3);
    const int governments = std::max(1, total / 100);
    const int producers = std::max(1, (total - governments) / 3);
    const int consumers = std::max(1, total - governments - producers);
    auto gov = [](int k) { return "G" + std::to_string(k); };
    auto producer = [](int k) { return "P" + std::to_string(k); };
    auto consumer = [](int k) { return "C" + std::to_string(k); };
    // Both give government k modulo the government count, so a link's LinkToGov always names the
    // government its target was written under.
    auto govOfProducer = [&](int k) { return gov(k % governments); };
    auto govOfConsumer = [&](int k) { return gov(k % governments); };

    w.out += "<Settings Profit=\"1.1\" DataYears=\"" + std::to_string(shape.years) + "\" MaxCash=\"1000\">\n";

    for (int g = 0; g < governments; ++g) {
        w.out += "  <Entity Name=\"" + gov(g) + "\" Type=\"Government\"";
        w.colour(g);
        w.position(g, 0);
        // Even governments get StabilityPercent 5 and a StabilityPayment link, odd ones 0 and no
        // such link.
        w.out += " Balance=\"" + num(w.uniform(5000, 20000)) + "\" MaxCash=\"10000\" StabilityPercent=\"" +
                 (g % 2 == 0 ? std::string("5") : std::string("0")) + "\" StabilityTaxRate=\"0.01\">\n";
        const int target = g % consumers;
        w.link("Welfare", "Welfare", consumer(target), govOfConsumer(target), "");
        if (g % 2 == 0) w.link("Stability", "StabilityPayment", consumer(target), govOfConsumer(target), "");
        w.out += "  </Entity>\n";
    }

    for (int p = 0; p < producers; ++p) {
        const std::string name = producer(p);
        const std::string g = govOfProducer(p);
        w.out += "  <Entity Name=\"" + name + "\" GovName=\"" + g + "\" Type=\"Producer\"";
        w.colour(p + 7);
        w.position(p, 1);
        w.out += " Balance=\"" + num(w.uniform(500, 5000)) + "\" TaxRate=\"0.2\" ProfitMargin=\"0.1\" InvestmentRate=\"0.05\">\n";
        // Drawn after the balance and before the unit price; producers take their draws in that
        // order.
        const int worker = w.pick(consumers);
        w.link("Wages", "Wages", consumer(worker), govOfConsumer(worker), "");
        w.link("Tax", "Tax", g, "", "");
        if (p % 3 == 0) w.link("Owner", "Owner", consumer(worker), govOfConsumer(worker), " Value=\"0.01\"");
        // Every third producer from index 0 gets an Owner link, and those one past them invest in
        // the producer just before.
        if (p % 3 == 1 && p > 0) w.link("Invest", "Investment", producer(p - 1), govOfProducer(p - 1), "");
        w.out += "    <Data Name=\"Inflation\" Count=\"" + std::to_string(shape.years) + "\">";
        // Inflation cycles through 0.01, 0.011, 0.012, 0.013 and 0.014, one value per year, with
        // commas only between values.
        for (int i = 0; i < shape.years; ++i) w.out += (i ? "," : "") + num(0.01 + 0.001 * (i % 5));
        w.out += "</Data>\n";
        w.out += "    <Product Name=\"Good" + std::to_string(p) + "\" Government=\"" + g + "\" Producer=\"" + name +
                 "\" LinkName=\"Wages\" UnitPrice=\"" + num(w.uniform(1, 5)) + "\" WageRate=\"1\" LabourRate=\"0.4\"";
        // Only producers where p modulo 4 is 3 buy an input, so p is at least 3 and p-1 names a
        // producer already written.
        if (p % 4 != 3) {
            w.out += "/>\n";
        } else {
            // An input bought from the producer before it, so chains of inputs exist.
            w.out += ">\n      <SecondaryProduct Name=\"Input\" Government=\"" + govOfProducer(p - 1) + "\" Producer=\"" +
                     producer(p - 1) + "\" ProductName=\"Good" + std::to_string(p - 1) + "\" ProductRatio=\"0.2\"/>\n";
            w.out += "    </Product>\n";
        }
        w.out += "  </Entity>\n";
    }

    for (int c = 0; c < consumers; ++c) {
        const std::string g = govOfConsumer(c);
        w.out += "  <Entity Name=\"" + consumer(c) + "\" GovName=\"" + g + "\" Type=\"Consumer\"";
        w.colour(c + 13);
        w.position(c, 2);
        w.out += " Balance=\"" + num(w.uniform(100, 1000)) + "\" Count=\"" + num(w.uniform(10, 200)) +
                 "\" TaxRate=\"0.15\" StabilityTaxRate=\"0.01\">\n";
        const int shop = w.pick(producers);
        // The product name matches the Good element written for that producer, which the link
        // needs to find it.
        w.link("Buy", "Products", producer(shop), govOfProducer(shop), " ProductName=\"Good" + std::to_string(shop) + "\"");
        w.link("Tax", "Tax", g, "", "");
        // Odd consumers save into their shop at rate 0.05; even ones pay StabilityTax to their own
        // government, with LinkToGov left empty as on Tax links.
        w.link(c % 2 ? "Savings" : "Stab", c % 2 ? "Investment" : "StabilityTax", c % 2 ? producer(shop) : g,
               c % 2 ? govOfProducer(shop) : "", c % 2 ? " Rate=\"0.05\"" : "");
        w.out += "    <Data Name=\"PopulationGrowth\" Count=\"2\">0.5,0.5</Data>\n";
        w.out += "  </Entity>\n";
    }
    w.out += "</Settings>\n";
    return w.out;
}
