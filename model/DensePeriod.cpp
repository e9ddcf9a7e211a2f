// One period of a dense run: the period rules of the model, step for step, over the
// dense arrays. Each step mirrors its counterpart in ConsumerRules, ProducerRules,
// GovernmentRules, LinkAmount, TalvorProduct and Settlement: every value goes through the
// same floating-point operations in the same order, so both give the same bits. Where
// two of the rules' passes over a consumer's links are one here, the comment says why
// nothing any value sees changes.

#include "DenseRun.h"

#include <cmath>

using namespace DenseColumn;

// Holds the two rows one period works on: the period's own row and the one before it. Each phase
// reads last period's values through prev and writes this period's through now, except where a
// step deliberately adjusts the previous row.
class DensePeriod {
public:
    // The period must be at least 1, since prev_ points at row i-1. DenseRun::run starts at 1, and
    // the take calls in that function keep rows i-1 and i in the ring.
    DensePeriod(DenseRun& run, uint32_t i)
        : run_(run), i_(i), now_(run.row(i)), prev_(run.row(i - 1))
    {
    }

    void simulate()
    {
        const std::size_t consumers = run_.consumers_;
        // This is an end index, not a count. Consumers occupy [0, consumers), producers
        // [consumers, producers) and governments the rest; gather refuses any other layout.
        const std::size_t producers = consumers + run_.producers_;
        const std::size_t all = run_.entities_.size();

        // Consumers come first in entities_, so their Price and MaxExpense are already raised when
        // a government's start reads them. Every government posts its welfare before any consumer
        // plans purchases.
        for (std::size_t e = 0; e < all; ++e) startPeriod(run_.entities_[e]);
        for (std::size_t e = 0; e < consumers; ++e) consumerPurchases(run_.entities_[e]);
        for (std::size_t e = 0; e < consumers; ++e) consumerPayments(run_.entities_[e]);
        // Prices are inflated only after all consumer purchases, so this period's purchases and
        // wages use last period's unit prices and wage rates.
        for (std::size_t e = consumers; e < producers; ++e) producerRatesAndPrices(run_.entities_[e]);
        for (std::size_t e = 0; e < consumers; ++e) {
            consumerPopulation(run_.entities_[e]);
            addToGovernmentCount(run_.entities_[e]);
        }
        for (std::size_t e = consumers; e < producers; ++e) producerPayments(run_.entities_[e]);
        for (std::size_t e = producers; e < all; ++e) governmentCashRelease(run_.entities_[e]);
        // Governments are left out here; each one is settled in totalEconomy, before its members'
        // balances are totalled.
        for (std::size_t e = 0; e < producers; ++e) settle(run_.entities_[e]);
        for (const DenseRun::Economy& economy : run_.economies_) totalEconomy(economy);
    }

private:
    using Entity = DenseRun::Entity;
    using Link = DenseRun::Link;
    using Product = DenseRun::Product;

    // Column constants are offsets into the entity's own block of series, laid out in the order of
    // its kind's keys, which gather checks with static_asserts.
    double& now(const Entity& e, uint32_t column) { return now_[e.column + column]; }
    double& prev(const Entity& e, uint32_t column) { return prev_[e.column + column]; }
    // Only valid for a resolved link; an unresolved one has target -1, and every caller checks
    // resolved first.
    Entity& target(const Link& l) { return run_.entities_[static_cast<std::size_t>(l.target)]; }
    Entity& owner(const Link& l) { return run_.entities_[l.owner]; }
    Link* linksOf(const Entity& e) { return run_.links_.data() + e.firstLink; }
    double* amountsOf(const Entity& e) { return run_.amounts_.data() + e.firstLink; }
    Product* productOf(const Link& l)
    {
        return l.product < 0 ? nullptr : &run_.products_[static_cast<std::size_t>(l.product)];
    }

    // The link's flow, the payer's expenses and the target's income or investment input.
    void post(const Entity& payer, const Link& l, double v, uint32_t to)
    {
        // l.flow is an absolute cell index in the row: the link's flow column follows its owner's
        // series columns.
        now_[l.flow] += v;
        now(payer, Expenses) += v;
        now(target(l), to) += v;
    }

    // ---- phase A ----

    void startPeriod(const Entity& e)
    {
        // Later phases add into the amounts with +=, so they must start every period at zero.
        std::fill_n(amountsOf(e), e.linkCount, 0.0);
        now(e, StabilityTaxRate) = prev(e, StabilityTaxRate);
        now(e, StabilityPercent) = prev(e, StabilityPercent);
        switch (e.kind) {
        case EntityKind::Consumer: consumerStartPeriod(e); break;
        case EntityKind::Producer: now(e, TaxRate) = prev(e, TaxRate); break;
        case EntityKind::Government: governmentStartPeriod(e); break;
        }
    }

    void consumerStartPeriod(const Entity& e)
    {
        now(e, TaxRate) = prev(e, TaxRate);
        const Link* links = linksOf(e);
        for (uint32_t j = 0; j < e.linkCount; ++j) {
            if (links[j].type != LinkType::Products) continue;
            const Product* product = productOf(links[j]);
            if (!product) continue;
            const double u = product->unitPrice;
            // This adds into the previous row. Price becomes the cost of one basket, and
            // MaxExpense that cost for every head. For example, unit prices 2 and 3 with a count
            // of 10 add 5 to Price and 50 to MaxExpense.
            prev(e, Price) += u;
            prev(e, MaxExpense) += u * prev(e, Count);
        }
    }

    void governmentStartPeriod(const Entity& e)
    {
        const Link* links = linksOf(e);
        double* amounts = amountsOf(e);
        for (uint32_t j = 0; j < e.linkCount; ++j) {
            if (links[j].type != LinkType::StabilityPayment || !links[j].resolved) continue;
            const Entity& t = target(links[j]);
            // This is the target's cost per head. With several resolved stability links, the last
            // one's target decides the rate. It must be set before the amounts below, since
            // stabilityPaymentAmount reads it.
            now(e, StabiltyRate) = prev(t, MaxExpense) / prev(t, Count);
        }
        for (uint32_t j = 0; j < e.linkCount; ++j) {
            const LinkType type = links[j].type;
            // The amounts are computed before any stability payment is added to a balance below,
            // so welfare sees each consumer's balance without this period's stability payment.
            if (type == LinkType::Welfare || type == LinkType::StabilityPayment) amounts[j] += amount(links[j]);
        }
        const double expenses = now(e, Expenses);
        const double available = prev(e, Balance) + now(e, Income);
        double r = 1;
        // Welfare is scaled only when the government has no stability percent. For example,
        // expenses 200 against 150 available give r = 0.75; with a nonzero percent, welfare pays
        // in full.
        if (expenses != 0 && expenses > available) r = now(e, StabilityPercent) != 0 ? 1 : available / expenses;
        for (uint32_t j = 0; j < e.linkCount; ++j) {
            const Link& l = links[j];
            if (!l.resolved) continue;
            if (l.type == LinkType::Welfare) {
                const double v = r * amounts[j];
                post(e, l, v, Income);
                now(target(l), WelfarePayment) += v;
            } else if (l.type == LinkType::StabilityPayment) {
                // A stability payment goes straight into the consumer's previous balance,
                // bypassing post. It shows in no flow or expense, but every later read of that
                // balance this period includes it.
                prev(target(l), Balance) += amounts[j];
            }
        }
    }

    // ---- phase B ----

    void consumerPurchases(const Entity& e)
    {
        const Link* links = linksOf(e);
        double* amounts = amountsOf(e);
        double planned = 0;
        for (uint32_t j = 0; j < e.linkCount; ++j) {
            if (links[j].type != LinkType::Products) continue;
            const double a = productsAmount(links[j], e);
            amounts[j] += a;
            planned += a;
        }
        // Welfare posted during the government phase is already in Income, so it counts toward
        // what the consumer can afford.
        const double expenses = now(e, Expenses) + planned;
        const double available = prev(e, Balance) + now(e, Income);
        double r = 1;
        // For example, a count of 10, a basket price of 5 and nothing else give a plan of 50. With
        // 30 available, r = 0.6, the plan becomes 30, and the consumer buys 6 baskets.
        if (expenses != 0 && expenses > available) {
            r = available / expenses;
            planned = available;
        }

        double baskets = planned / prev(e, Price);
        // 0/0, when nothing is planned and Price is zero, would otherwise record NaN baskets.
        if (std::isnan(baskets)) baskets = 0;
        const double count = prev(e, Count);
        if (baskets > count) baskets = count;
        if (baskets < 0) baskets = 0;
        now(e, ProductsPurchased) += baskets;

        // The rules record every link's sales before paying for any; no payment or
        // purchase reads or changes sales, prices or baskets, so one pass gives the same.
        for (uint32_t j = 0; j < e.linkCount; ++j) {
            if (links[j].type != LinkType::Products) continue;
            Product* product = productOf(links[j]);
            if (!product) continue;
            // Sales are counted in units, and only where a price exists to divide by.
            if (product->unitPrice != 0) now(target(links[j]), SalesCount) += r * amounts[j] / product->unitPrice;
            const double v = r * amounts[j];
            post(e, links[j], v, Income);
            purchase(*product, v);
        }
    }

    // As TalvorProduct::purchase, with the same bounds on depth and purchases.
    void purchase(Product& product, double money)
    {
        // 1 << 17 is 131072 calls of buy for the whole tree, shared by reference, so a wide supply
        // chain stops early even well below the depth bound.
        long budget = 1L << 17;
        buy(product, money, 0, budget);
    }

    void buy(Product& product, double money, int depth, long& budget)
    {
        --budget;
        // Sold and labour units are overwritten, not accumulated, so a product keeps only the
        // figures of its last purchase. For example, money 30 at unit price 3 gives 10 units; a
        // labour rate of 0.5 gives 5 labour units and wages of 15 × wageRate.
        product.soldUnits = product.unitPrice == 0 ? 0 : money / product.unitPrice;
        product.labourUnits = product.soldUnits * product.labourRate;
        const double wages = product.labourUnits * product.unitPrice * product.wageRate;
        if (product.wageLink >= 0) {
            const Link& l = run_.links_[static_cast<std::size_t>(product.wageLink)];
            post(owner(l), l, wages, Income);
            now(owner(l), Wages) += wages;
        }
        // Products at depth 63 still pay wages but buy none of their inputs.
        if (depth + 1 >= 64) return;
        const DenseRun::Input* inputs = run_.inputs_.data() + product.firstInput;
        for (uint32_t k = 0; k < product.inputCount; ++k) {
            if (budget <= 0) return;
            // An input with no product is skipped; each input's share is the money times its
            // ratio.
            if (inputs[k].product >= 0)
                buy(run_.products_[static_cast<std::size_t>(inputs[k].product)], money * inputs[k].ratio, depth + 1,
                    budget);
        }
    }

    // ---- phase C ----

    void consumerPayments(const Entity& e)
    {
        const Link* links = linksOf(e);
        double* amounts = amountsOf(e);
        // The rules take the tax links first, then the stability taxes, then investments;
        // none of these amounts reads what another writes, so one pass gives the same.
        for (uint32_t j = 0; j < e.linkCount; ++j) {
            const LinkType type = links[j].type;
            if (type == LinkType::Tax || type == LinkType::StabilityTax || type == LinkType::ConsumerInvestment)
                amounts[j] += amount(links[j]);
        }

        const double expenses = now(e, Expenses);
        const double available = prev(e, Balance) + now(e, Income);
        double r = 1;
        // This is the same scaling as for purchases. Expenses already hold this period's purchases
        // and wages, so these payments share whatever is left in proportion.
        if (expenses != 0 && expenses > available) r = available / expenses;

        for (uint32_t j = 0; j < e.linkCount; ++j) {
            const Link& l = links[j];
            // An unresolved link's amount is zero, and it has no target to post to.
            if (!l.resolved) continue;
            const double v = r * amounts[j];
            if (l.type == LinkType::Tax || l.type == LinkType::StabilityTax)
                post(e, l, v, Income);
            else if (l.type == LinkType::ConsumerInvestment)
                post(e, l, v, InvestmentInput);
        }
    }

    void producerRatesAndPrices(const Entity& e)
    {
        const double margin = prev(e, ProfitMargin);
        now(e, ProfitMargin) = margin;
        now(e, InvestmentRate) = prev(e, InvestmentRate);
        // Producers grow by this period's PopulationGrowth, while consumers use the previous
        // period's.
        now(e, Count) = prev(e, Count) + now(e, PopulationGrowth);
        const double inflation = now(e, Inflation);
        Product* products = run_.products_.data() + e.firstProduct;
        for (uint32_t k = 0; k < e.productCount; ++k) {
            products[k].unitPrice = products[k].unitPrice * (1 + inflation);
            // For example, price 10 with inflation 0.02 becomes 10.2; with a labour rate of 0.5
            // and a margin of 0.2, the wage rate becomes 4.08.
            products[k].wageRate = products[k].unitPrice * products[k].labourRate * (1 - margin);
        }
    }

    // ---- phase D ----

    void consumerPopulation(const Entity& e)
    {
        const double count = prev(e, Count) + prev(e, PopulationGrowth);
        now(e, Count) = count;
        // This is the share of heads left without a basket: 6 baskets for 10 heads gives 0.4. A
        // zero count gives 0 rather than dividing.
        now(e, Distress) = count != 0 ? 1 - now(e, ProductsPurchased) / count : 0;
    }

    void addToGovernmentCount(const Entity& consumer)
    {
        if (consumer.government < 0) return;
        Entity& government = run_.entities_[static_cast<std::size_t>(consumer.government)];
        const double heads = now(consumer, Count);
        double& count = now(government, Count);
        // The first consumer to report in period i restarts the government's count, and later ones
        // add to it. countStartedAt survives periods and is given back to the entity at the end.
        if (government.countStartedAt != i_) {
            government.countStartedAt = i_;
            count = heads;
        } else {
            count += heads;
        }
    }

    static bool isProducerPayment(LinkType type)
    {
        return type == LinkType::ProducerInvestment || type == LinkType::Tax || type == LinkType::StabilityTax ||
               type == LinkType::Owner;
    }

    // All amounts are computed before any is posted, so a producer's tax sees income and expenses
    // without this phase's investments, taxes or owner payments. None is scaled here; a shortfall
    // is handled by settle.
    void producerPayments(const Entity& e)
    {
        const Link* links = linksOf(e);
        double* amounts = amountsOf(e);
        for (uint32_t j = 0; j < e.linkCount; ++j)
            if (isProducerPayment(links[j].type)) amounts[j] += amount(links[j]);
        for (uint32_t j = 0; j < e.linkCount; ++j) {
            const Link& l = links[j];
            if (!l.resolved || !isProducerPayment(l.type)) continue;
            post(e, l, amounts[j], l.type == LinkType::ProducerInvestment ? InvestmentInput : Income);
        }
    }

    // For governments in an economy, totalEconomy later overwrites TotalCash with the sum of
    // balances.
    void governmentCashRelease(const Entity& e) { now(e, TotalCash) += now(e, CashRelease); }

    // ---- phases E and F ----

    void settle(Entity& e)
    {
        const double inflow = now(e, InvestmentInput) + now(e, Income) + now(e, WelfareInput);
        const double available = prev(e, Balance) + inflow;
        const double expenses = now(e, Expenses);
        // A government with a positive stability percent never runs short: its deficit becomes
        // CashRelease and its balance is set to zero.
        if (e.kind == EntityKind::Government && prev(e, StabilityPercent) / 100 > 0) {
            now(e, CashRelease) = expenses - inflow;
            now(e, Balance) = 0;
            e.settledInFullAt = 0;
        } else {
            double h = 1;
            // For example, 80 available against 100 of expenses gives h = 0.8. Every flow is
            // scaled by 0.8, and the balance comes out at zero up to rounding.
            if (expenses != 0 && expenses > available) h = available / expenses;
            const Link* links = linksOf(e);
            if (h != 1)
                for (uint32_t j = 0; j < e.linkCount; ++j) now_[links[j].flow] *= h;
            now(e, Balance) = available - h * expenses;
            // Zero marks an entity that was scaled down or never settled in full; totalEconomy
            // settles such members again.
            e.settledInFullAt = h == 1 ? i_ : 0;
        }
        if (!e.constantFlows) return;
        const Link* links = linksOf(e);
        for (uint32_t j = 0; j < e.linkCount; ++j)
            if (links[j].useConstant) now_[links[j].flow] = links[j].value;
    }

    void totalEconomy(const DenseRun::Economy& economy)
    {
        Entity& government = run_.entities_[economy.government];
        settle(government);
        double total = 0;
        total += now(government, Balance);
        // A member settled in full this period keeps its balance; any other is settled again,
        // after its government.
        for (uint32_t m : economy.members) {
            Entity& member = run_.entities_[m];
            if (member.settledInFullAt != i_) settle(member);
            total += now(member, Balance);
        }
        now(government, TotalCash) = total;
    }

    // ---- link amounts ----

    double amount(const Link& l)
    {
        // Unresolved links owe nothing, so no rule below runs for them.
        if (!l.resolved) return 0;
        Entity& s = owner(l);
        switch (l.type) {
        case LinkType::Products: return productsAmount(l, s);
        case LinkType::Tax: return taxAmount(l, s);
        case LinkType::ProducerInvestment: return producerInvestmentAmount(s);
        case LinkType::ConsumerInvestment: return consumerInvestmentAmount(l, s);
        case LinkType::Welfare: return welfareAmount(s, target(l));
        case LinkType::StabilityPayment: return stabilityPaymentAmount(s, target(l));
        case LinkType::StabilityTax: return stabilityTaxAmount(s, target(l));
        // The owner pays a share of its previous balance, set by the link's value.
        case LinkType::Owner: return prev(s, Balance) * l.value;
        default: return 0;  // no phase asks for the other types
        }
    }

    double productsAmount(const Link& l, const Entity& s)
    {
        const Product* product = productOf(l);  // none when unresolved
        return product ? prev(s, Count) * product->unitPrice : 0;
    }

    double taxAmount(const Link& l, const Entity& s)
    {
        double amount = 0;
        if (l.ownerKind == EntityKind::Consumer)
            amount = now(s, Income) * prev(s, TaxRate);
        else if (l.ownerKind == EntityKind::Producer)
            amount = (now(s, Income) - now(s, Expenses)) * prev(s, TaxRate);
        // A consumer is taxed on income and a producer on profit. A loss or another owner kind
        // pays nothing: for example, income 100 and expenses 120 give zero.
        return amount < 0 ? 0 : amount;
    }

    double cappedAtBalance(double amount, const Entity& s)
    {
        const double balance = prev(s, Balance);
        if (amount > balance) amount = balance;
        // Checked after the cap, so a negative balance also yields zero.
        if (amount < 0) amount = 0;
        return amount;
    }

    double producerInvestmentAmount(const Entity& s)
    {
        // There is no producer investment in periods 1 and 2. The writes below read only the
        // previous row and this period's income, so several investment links of one producer write
        // the same values.
        if (i_ - 1 < 2) return 0;
        const double maxIncome = prev(s, MaxIncome);
        const double income = now(s, Income);
        now(s, MaxIncome) = maxIncome > income ? maxIncome : income;
        // The amount uses the loss accumulated up to last period, before this period's change is
        // added. For example, income falling from 120 to 100 adds 20 to the loss.
        const double amount = prev(s, CumulativeLoss) * prev(s, InvestmentRate);
        const double change = prev(s, Income) - income;
        now(s, IncomeChange) = change;
        now(s, CumulativeLoss) = change + prev(s, CumulativeLoss);
        return cappedAtBalance(amount, s);
    }

    double consumerInvestmentAmount(const Link& l, const Entity& s)
    {
        // As for producers but on net income, from period 2 on, with the link's value as the rate.
        if (i_ - 1 < 1) return 0;
        const double maxIncome = prev(s, MaxIncome);
        const double netNow = now(s, Income) - now(s, Expenses);
        now(s, MaxIncome) = maxIncome > netNow ? maxIncome : netNow;
        const double amount = prev(s, CumulativeLoss) * l.value;
        const double change = (prev(s, Income) - prev(s, Expenses)) - netNow;
        now(s, IncomeChange) = change;
        now(s, CumulativeLoss) = change + prev(s, CumulativeLoss);
        return cappedAtBalance(amount, s);
    }

    double welfareAmount(const Entity& s, const Entity& t)
    {
        double amount = 0;
        const double maxExpense = prev(t, MaxExpense);
        const double targetBalance = prev(t, Balance);
        // Tops the consumer up to its full basket cost: a MaxExpense of 50 against a balance of 20
        // gives 30. The government's balance caps this only without a stability percent.
        if (maxExpense > targetBalance) amount = maxExpense - targetBalance;
        const double balance = prev(s, Balance);
        if (amount > balance && prev(s, StabilityPercent) == 0) amount = balance;
        return amount;
    }

    double stabilityPaymentAmount(const Entity& s, const Entity& t)
    {
        const double rate = prev(s, StabilityPercent) / 100;
        const double targetBalance = prev(t, Balance);
        const double m = targetBalance * prev(t, StabilityTaxRate) + now(s, StabiltyRate) * prev(t, Count) +
                         now(t, Income) * prev(t, TaxRate) - targetBalance;
        double amount = 0;
        // For example, m = 40 at a stability percent of 50 pays 20. With a government balance of
        // 15, the other 5 is added to CashRelease, and the payment is not capped.
        if (m > 0) amount = m * rate;
        const double balance = prev(s, Balance);
        if (amount > balance) now(s, CashRelease) += amount - balance;
        return amount;
    }

    double stabilityTaxAmount(const Entity& s, const Entity& t)
    {
        const double amount = prev(t, StabilityTaxRate) * prev(s, Balance);
        // gather requires a government on one side of every stability tax. The amount is taken off
        // the target's CashRelease in the previous row.
        prev(t, CashRelease) += -amount;
        return amount;
    }

    DenseRun& run_;
    uint32_t i_;
    // Both point into the run's ring of rows and are valid only while this period's rows are held.
    double* now_;
    double* prev_;
};

// Only rows i-1 and i are touched, and DenseRun::run keeps both taken while the period runs.
void DenseRun::simulatePeriod(uint32_t i)
{
    DensePeriod(*this, i).simulate();
}
