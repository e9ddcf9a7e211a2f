/*
 * Rebuilds, for each period, a matrix of money by transaction row and sector column, one per
 * economy plus one for the whole model. It reads either a document after its run
 * (DocumentReadings) or a ModelRun (RunReadings), both behind FlowReadings. The constructor's
 * readStructure lists the economies, the members with their account series and opening balances,
 * and the postings: links that carry a transaction from a payer to a payee, with their flow
 * series. period() books balances, given values, settlement cuts, cash release and stability
 * payments. It then recovers each posting's amount before settlement, solves hidden ones from what
 * payers and payees leave over, and books them as transfers. flowBreaks checks the resulting
 * columns and rows.
 */
#include "MoneyFlows.h"

#include "CompiledModel.h"
#include "ModelRun.h"
#include "rules/RunTables.h"

#include <algorithm>
#include <deque>
#include <cmath>
#include <map>
#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_set>

namespace {

// flowSectorName indexes this by the FlowSector value, so the order must follow FlowSector's.
constexpr std::array<std::string_view, FlowSectorCount> sectorNames = {"households", "firms", "government",
                                                                        "other economies"};

// Indexed by FlowTransaction value through flowTransactionName, in the enum's order.
constexpr std::array<std::string_view, FlowTransactionCount> transactionNames = {
    "wages",         "product purchases",  "taxes",           "stability taxes",
    "welfare",       "investment",         "owner payments",  "cash release",
    "stability payments", "settlement cuts", "given in the model file", "money at end",
};

// One meaning per transaction, in the same index order as transactionNames.
constexpr std::array<std::string_view, FlowTransactionCount> transactionMeanings = {
    "paid by firms for the labour their sales need",
    "paid by households for products, received by their makers",
    "paid by households and firms to a government",
    "paid on balances to a government that runs a stability mechanism",
    "paid by a government to households that cannot afford their baskets",
    "paid by households and firms into firms",
    "paid by firms to their owners",
    "cash a stable government released to cover its spending (+) or withdrew (-)",
    "paid by a stable government as balance its households held before the period",
    "what short payers' settlement left unpaid of what their payees received",
    "income, investment and welfare input less expenses given in the model file; in period 0 the balances",
    "each sector's money at the end of the period",
};

// Pairs the values the run left in the series with the values it was loaded with.
FlowSeries readingsOf(const TalvorEntityDataTimeSeries& s)
{
    return {s.Values, s.LoadedValues};
}

// The document after its own run: every series holds the run's values and what was loaded.
class DocumentReadings : public FlowReadings {
public:
    explicit DocumentReadings(const TalvorEconomy& economy) : economy_(economy) {}
    int32_t periodCount() const override { return economy_.PeriodCount; }
    double year(std::size_t i) const override
    {
        // Falls back to the period index when the time axis is shorter than the period asked for.
        return i < economy_.TimeAxis.size() ? economy_.TimeAxis[i] : static_cast<double>(i);
    }
    FlowSeries series(const TalvorEntity& entity, const char* name) const override
    {
        auto it = entity.Data.Series.find(name);
        return it == entity.Data.Series.end() ? FlowSeries{} : readingsOf(it->second);
    }
    FlowSeries flow(const TalvorEntity& owner, std::size_t index) const override
    {
        // Links.at throws std::out_of_range for an index past the owner's links.
        return readingsOf(owner.Links.at(index).Flow);
    }
    double openingBalance(const TalvorEntity& entity) const override { return entity.Balance; }

private:
    const TalvorEconomy& economy_;
};

// A ModelRun's results, with what the compiled model started it from as the given values.
class RunReadings : public FlowReadings {
public:
    // Keeps references only, so the model and the run must outlive these readings and the
    // MoneyFlows holding them.
    RunReadings(const CompiledModel& model, const ModelRun& run) : tables_(model.tables()), run_(run) {}
    int32_t periodCount() const override { return run_.periodCount(); }
    double year(std::size_t i) const override
    {
        const std::vector<double>& axis = run_.timeAxis();
        return i < axis.size() ? axis[i] : static_cast<double>(i);
    }
    FlowSeries series(const TalvorEntity& entity, const char* name) const override
    {
        const std::size_t index = indexOf(entity);
        const EntityResults& results = resultsOf(index);
        FlowSeries out;
        for (const SeriesResult& s : results.series)
            if (s.name == name) out.values = s.values;
        // Given values come only from series the compiled tables mark as loaded; others keep an
        // empty given part.
        for (const ResultSeries& s : tables_.series.at(index))
            if (s.name == name && s.loaded) out.given = s.values;
        // An input no rule writes: what the run read is what it was given, a shock's
        // window included.
        if (std::string_view(name) == "WelfareInput") out.given = out.values;
        return out;
    }
    FlowSeries flow(const TalvorEntity& owner, std::size_t index) const override
    {
        const std::size_t entity = indexOf(owner);
        // The compiled tables store all links flat, so this link's loaded flow sits at the
        // entity's firstLink plus its index.
        const std::size_t link = tables_.entities.at(entity).firstLink + index;
        return {resultsOf(entity).flows.at(index).values, tables_.loadedFlows.at(link)};
    }
    double openingBalance(const TalvorEntity& entity) const override
    {
        // Unlike DocumentReadings, this includes the run's overrides of Balance.
        return run_.startingBalance(indexOf(entity));
    }

private:
    std::size_t indexOf(const TalvorEntity& entity) const
    {
        const bool government = entity.Kind == EntityKind::Government;
        const std::optional<std::size_t> index =
            run_.findEntity({government ? std::string() : entity.GovName, entity.Name});
        if (!index) throw std::invalid_argument("the run has no entity \"" + entity.Name + "\"");
        return *index;
    }
    // Each entity's results are gathered once, on first use; the matrices are made on one
    // thread, so the cache needs no lock.
    const EntityResults& resultsOf(std::size_t index) const
    {
        auto it = results_.find(index);
        // References into an unordered_map survive rehashing, so earlier returned results stay
        // valid as more entities are cached.
        if (it == results_.end()) it = results_.emplace(index, run_.entity(index)).first;
        return it->second;
    }

    const CompiledTables& tables_;
    const ModelRun& run_;
    mutable std::unordered_map<std::size_t, EntityResults> results_;
};

// The series a period of an entity's accounts reads, in the order a member keeps them.
constexpr std::array<const char*, 6> accountNames = {"Balance",      "Income",   "InvestmentInput",
                                                     "WelfareInput", "Expenses", "StabilityPercent"};
// These values index both accountNames and Member::accounts, so their order must match the
// array's.
enum Account { BalanceSeries, IncomeSeries, InvestmentSeries, WelfareSeries, ExpensesSeries, StabilitySeries };

// The transaction a link's own rule posts along it for an owner of that kind, if any.
bool postedByType(EntityKind owner, const TalvorEntityLink& link, FlowTransaction& transaction, bool& toInvestment)
{
    // The transaction is only meaningful when true is returned. toInvestment marks receipts the
    // payee counts in InvestmentInput rather than Income.
    toInvestment = false;
    switch (owner) {
    case EntityKind::Consumer:
        switch (link.TypeCode) {
        case LinkType::Products:
            transaction = FlowTransaction::ProductPurchases;
            // A product link posts only when it names a product it can find.
            return link.findProduct() != nullptr;
        case LinkType::Tax: transaction = FlowTransaction::Taxes; return true;
        case LinkType::StabilityTax: transaction = FlowTransaction::StabilityTaxes; return true;
        case LinkType::ConsumerInvestment:
            transaction = FlowTransaction::Investment;
            toInvestment = true;
            return true;
        default: return false;
        }
    case EntityKind::Producer:
        switch (link.TypeCode) {
        case LinkType::Tax: transaction = FlowTransaction::Taxes; return true;
        case LinkType::StabilityTax: transaction = FlowTransaction::StabilityTaxes; return true;
        case LinkType::Owner: transaction = FlowTransaction::OwnerPayments; return true;
        case LinkType::ProducerInvestment:
            transaction = FlowTransaction::Investment;
            toInvestment = true;
            return true;
        default: return false;
        }
    case EntityKind::Government:
        // Welfare is set even when false is returned; only Welfare links post for a government.
        transaction = FlowTransaction::Welfare;
        return link.TypeCode == LinkType::Welfare;
    }
    return false;
}

double shareOf(double remainder, double held)
{
    // Same rule as the audit's: NaN passes through, and a nonzero remainder with nothing held is
    // infinitely large.
    if (std::isnan(remainder)) return remainder;
    if (held > 0) return std::fabs(remainder) / held;
    return remainder == 0 ? 0 : std::numeric_limits<double>::infinity();
}

}  // namespace

std::string_view flowSectorName(FlowSector sector)
{
    return sectorNames[static_cast<std::size_t>(sector)];
}

std::string_view flowTransactionName(FlowTransaction transaction)
{
    return transactionNames[static_cast<std::size_t>(transaction)];
}

std::string_view flowTransactionMeaning(FlowTransaction transaction)
{
    return transactionMeanings[static_cast<std::size_t>(transaction)];
}

std::string_view flowKindName(FlowKind kind)
{
    switch (kind) {
    case FlowKind::Transfer: return "transfer";
    case FlowKind::Creation: return "creation";
    case FlowKind::Stock: return "stock";
    }
    return "";
}

FlowKind flowKindOf(FlowTransaction transaction)
{
    // This relies on the enum's order: every transaction from CashRelease on creates money, except
    // MoneyAtEnd, which is the stock.
    if (transaction == FlowTransaction::MoneyAtEnd) return FlowKind::Stock;
    return transaction >= FlowTransaction::CashRelease ? FlowKind::Creation : FlowKind::Transfer;
}

bool FlowMatrix::hasSector(FlowSector s) const
{
    // The government column appears only where the economy has a government. The other economies
    // column appears only in a single economy's matrix, never in the whole one.
    if (s == FlowSector::Government) return hasGovernment;
    if (s == FlowSector::OtherEconomies) return !whole;
    return true;
}

bool FlowMatrix::hasCell(FlowTransaction t, FlowSector s) const
{
    // Money moving between economies is only transfers, so the other economies column holds
    // transfer rows alone.
    return hasSector(s) && (s != FlowSector::OtherEconomies || flowKindOf(t) == FlowKind::Transfer);
}

std::vector<FlowSector> FlowMatrix::sectors() const
{
    std::vector<FlowSector> present;
    for (std::size_t s = 0; s < FlowSectorCount; ++s)
        if (hasSector(static_cast<FlowSector>(s))) present.push_back(static_cast<FlowSector>(s));
    return present;
}

double FlowMatrix::flowSum(FlowSector s) const
{
    double sum = 0;
    for (std::size_t t = 0; t < FlowTransactionCount; ++t)
        if (flowKindOf(static_cast<FlowTransaction>(t)) != FlowKind::Stock) sum += at(static_cast<FlowTransaction>(t), s);
    return sum;
}

double FlowMatrix::change(FlowSector s) const
{
    return at(FlowTransaction::MoneyAtEnd, s) - moneyBefore[static_cast<std::size_t>(s)];
}

double FlowMatrix::rowSum(FlowTransaction t) const
{
    double sum = 0;
    // A transfer row sums to zero when every payment is booked on both sides. Payments across
    // economies are offset by the other economies column.
    for (FlowSector s : sectors()) sum += at(t, s);
    return sum;
}

std::vector<FlowBreak> flowBreaks(const FlowMatrix& matrix, double tolerance)
{
    std::vector<FlowBreak> breaks;
    auto check = [&](FlowBreak b) {
        b.share = shareOf(b.remainder, matrix.held);
        // The negated comparison also keeps a NaN share as a break.
        if (!(b.share <= tolerance)) breaks.push_back(b);
    };
    // Other economies hold no money here: that column only balances the transfer rows.
    for (FlowSector s : matrix.sectors())
        if (s != FlowSector::OtherEconomies) check({true, s, FlowTransaction::Wages, matrix.columnRemainder(s), 0});
    for (std::size_t t = 0; t < FlowTransactionCount; ++t) {
        const auto transaction = static_cast<FlowTransaction>(t);
        if (flowKindOf(transaction) == FlowKind::Transfer)
            check({false, FlowSector::Households, transaction, matrix.rowSum(transaction), 0});
    }
    return breaks;
}

MoneyFlows::MoneyFlows(const TalvorEconomy& economy) : readings_(std::make_unique<DocumentReadings>(economy))
{
    readStructure(economy);
}

MoneyFlows::MoneyFlows(const TalvorEconomy& economy, const CompiledModel& model, const ModelRun& run)
    : readings_(std::make_unique<RunReadings>(model, run))
{
    // The run's results are read lazily through RunReadings, which keeps references to model and
    // run.
    readStructure(economy);
}

MoneyFlows::~MoneyFlows() = default;
MoneyFlows::MoneyFlows(MoneyFlows&&) noexcept = default;

void MoneyFlows::readStructure(const TalvorEconomy& economy)
{
    periodCount_ = readings_->periodCount();
    // std::map orders economies by name, so indices follow name order. The whole model ("all") is
    // appended after them as the last index.
    std::map<std::string, bool> economies;  // name -> has a government
    for (const auto& [name, g] : economy.governments) economies[name] = true;
    for (const auto* registry : {&economy.consumers, &economy.producers})
        for (const auto& [govName, group] : *registry)
            if (!group.empty()) economies.emplace(govName, false);
    std::unordered_map<std::string, std::size_t> economyIndex;
    for (const auto& [name, hasGovernment] : economies) {
        economyIndex.emplace(name, economyNames_.size());
        economyNames_.push_back(name);
        economyHasGovernment_.push_back(hasGovernment);
    }
    economyNames_.push_back("all");
    // The whole model has a government column as soon as any economy has a government.
    economyHasGovernment_.push_back(!economy.governments.empty());

    // A government's members are settled a second time with it, their flows scaled again.
    auto add = [&](const TalvorEntity& e, const std::string& key, FlowSector sector) {
        // Counting the settlements matters because period() divides a payer's flows by h once per
        // settlement. Households and firms of an economy with a government count 2, all others 1.
        const int settlements = sector != FlowSector::Government && economy.governments.count(key) ? 2 : 1;
        Member& m = members_.emplace_back(
            Member{&e, economyIndex.at(key), sector, settlements, false, readings_->openingBalance(e), {}});
        for (std::size_t s = 0; s < accountNames.size(); ++s) m.accounts[s] = readings_->series(e, accountNames[s]);
    };
    for (const auto& [name, g] : economy.governments) add(g, name, FlowSector::Government);
    for (const auto& [govName, group] : economy.consumers)
        for (const auto& [name, e] : group) add(e, govName, FlowSector::Households);
    for (const auto& [govName, group] : economy.producers)
        for (const auto& [name, e] : group) add(e, govName, FlowSector::Firms);

    std::unordered_map<const TalvorEntityData*, std::size_t> byData;
    // Links point at an entity's Data, so payees are found by that address.
    for (std::size_t m = 0; m < members_.size(); ++m) byData.emplace(&members_[m].entity->Data, m);

    // Wages go along whichever link a product names, whatever that link's type.
    std::unordered_set<const TalvorEntityLink*> wageLinks;
    for (const Member& m : members_)
        for (const auto& [name, product] : m.entity->Data.Products)
            if (const TalvorEntity* maker = economy.findProducer(product.Government, product.Producer);
                maker != nullptr && product.WageLink < maker->Links.size())
                wageLinks.insert(&maker->Links[product.WageLink]);

    for (std::size_t m = 0; m < members_.size(); ++m) {
        const TalvorEntity& e = *members_[m].entity;
        for (std::size_t l = 0; l < e.Links.size(); ++l) {
            const TalvorEntityLink& link = e.Links[l];
            // Links missing an end, or whose target is not a member, post nothing.
            if (!link.Source || !link.Target) continue;
            auto payee = byData.find(link.Target);
            if (payee == byData.end()) continue;
            // A stability payment link only marks its payee; its amount is booked later from the
            // payee's balance, not as a posting.
            if (e.Kind == EntityKind::Government && link.TypeCode == LinkType::StabilityPayment)
                members_[payee->second].stabilityTarget = true;
            FlowTransaction transaction = FlowTransaction::Wages;
            bool toInvestment = false;
            const bool byType = postedByType(e.Kind, link, transaction, toInvestment);
            // A wage link is posted as Wages into Income, even when its type would post nothing or
            // something else.
            if (wageLinks.count(&link)) {
                transaction = FlowTransaction::Wages;
                toInvestment = false;
            } else if (!byType) {
                continue;
            }
            // A posting holds its payer and payee member indices, the link, its flow readings, the
            // transaction and where the payee counts it.
            postings_.push_back({m, payee->second, &link, readings_->flow(e, l), transaction, toInvestment});
        }
    }
}

PeriodFlows MoneyFlows::period(int32_t period) const
{
    // Only periods 0 to periodCount-1 are accepted; anything else throws std::invalid_argument.
    if (period < 0 || period >= periodCount_)
        throw std::invalid_argument("period " + std::to_string(period) + " is not in the run (0 to " +
                                    std::to_string(periodCount_ - 1) + ")");
    const auto i = static_cast<std::size_t>(period);
    const bool opening = i == 0;
    // p is the previous period; period 0 has none, so its balances before are zero.
    const std::size_t p = opening ? 0 : i - 1;

    PeriodFlows out;
    out.period = period;
    out.year = readings_->year(i);
    out.economies.resize(economyNames_.size());
    for (std::size_t x = 0; x < economyNames_.size(); ++x) {
        out.economies[x].economy = economyNames_[x];
        out.economies[x].hasGovernment = economyHasGovernment_[x];
    }
    FlowMatrix& all = out.economies.back();
    all.whole = true;
    std::vector<double> heldBefore(economyNames_.size()), heldAfter(economyNames_.size());

    // What each member's series say it paid and received, less what the flows explain.
    struct Residuals {
        // h is the payer's settlement ratio, 1 when it paid in full. paid, income and investment
        // start as what the series show less their given parts, and lose each posting amount
        // found. The counters count postings still hidden on that side.
        double h = 1;
        double paid = 0, income = 0, investment = 0;
        int paidUnknown = 0, incomeUnknown = 0, investmentUnknown = 0;
    };
    std::vector<Residuals> residuals(members_.size());

    // Every booking goes both into the member's economy and into the whole model.
    auto book = [&](const Member& m, FlowTransaction t, double amount) {
        out.economies[m.economy].at(t, m.sector) += amount;
        all.at(t, m.sector) += amount;
    };

    for (std::size_t n = 0; n < members_.size(); ++n) {
        const Member& m = members_[n];
        const TalvorEntity& e = *m.entity;
        const auto& a = m.accounts;
        const double end = a[BalanceSeries].value(i);
        const double before = opening ? 0.0 : a[BalanceSeries].value(p);
        const std::size_t x = m.economy;
        book(m, FlowTransaction::MoneyAtEnd, end);
        out.economies[x].moneyBefore[static_cast<std::size_t>(m.sector)] += before;
        all.moneyBefore[static_cast<std::size_t>(m.sector)] += before;
        // Absolute values are summed, so positive and negative balances do not cancel in the held
        // money.
        heldBefore[x] += std::fabs(before);
        heldAfter[x] += std::fabs(end);

        if (opening) {
            // The run sets period 0 from the entity's Balance; a stability payment of
            // period 1 raises it afterwards.
            book(m, FlowTransaction::Given, m.opening);
            if (m.stabilityTarget) book(m, FlowTransaction::StabilityPayments, end - m.opening);
            continue;
        }

        const double income = a[IncomeSeries].value(i);
        const double investment = a[InvestmentSeries].value(i);
        const double expenses = a[ExpensesSeries].value(i);
        const double available = before + investment + income + a[WelfareSeries].value(i);
        double settled = 0;
        Residuals& r = residuals[n];
        // The stability percent is read from the previous period. A government with a positive one
        // has no settlement, h stays 1 and settled stays 0. For example, available 80 and expenses
        // 100 book a cash release of 20.
        if (e.Kind == EntityKind::Government && a[StabilitySeries].value(p) / 100 > 0) {
            // A stable government ends at 0, whatever it takes.
            book(m, FlowTransaction::CashRelease, expenses - available);
        } else {
            // Example: available 60 and expenses 80 give h 0.75, a settled balance of 0 and a cut
            // of 20.
            if (expenses != 0 && expenses > available) r.h = available / expenses;
            settled = available - r.h * expenses;
            // The payees keep all that was posted to them; the payer pays only h of it.
            if (r.h != 1) book(m, FlowTransaction::SettlementCuts, expenses - r.h * expenses);
        }
        const double givenExpenses = a[ExpensesSeries].givenValue(i);
        const double givenIncome = a[IncomeSeries].givenValue(i), givenInvestment = a[InvestmentSeries].givenValue(i);
        // The model file's contribution: given income, investment and welfare, less given
        // expenses.
        book(m, FlowTransaction::Given, givenIncome + givenInvestment + a[WelfareSeries].givenValue(i) - givenExpenses);
        // A stability payment of the next period raises this period's balance after the
        // settlement and leaves no other trace.
        if (m.stabilityTarget) book(m, FlowTransaction::StabilityPayments, end - settled);
        // These residuals are reduced by each posting found below, so that what remains points to
        // hidden amounts.
        r.paid = expenses - givenExpenses;
        r.income = income - givenIncome;
        r.investment = investment - givenInvestment;
    }
    for (std::size_t x = 0; x < economyNames_.size(); ++x) {
        // The last entry, the whole model, also collects every other economy's sums; the check
        // keeps it from adding itself.
        out.economies[x].held = std::max(heldBefore[x], heldAfter[x]);
        if (x + 1 < economyNames_.size()) {
            heldBefore.back() += heldBefore[x];
            heldAfter.back() += heldAfter[x];
        }
    }
    all.held = std::max(heldBefore.back(), heldAfter.back());
    // Period 0 has no payments: its balances are all booked as Given.
    if (opening) return out;

    // Each posting's amount from its flow: the settlement scaled it by h once per
    // settlement of its payer, a constant replaced it, or the model file gave part of it.
    std::vector<double> amounts(postings_.size());
    std::vector<bool> known(postings_.size(), true);
    auto received = [&](const Posting& q) -> std::pair<double*, int*> {
        Residuals& r = residuals[q.payee];
        return q.toInvestmentInput ? std::pair{&r.investment, &r.investmentUnknown}
                                   : std::pair{&r.income, &r.incomeUnknown};
    };
    for (std::size_t k = 0; k < postings_.size(); ++k) {
        const Posting& q = postings_[k];
        Residuals& payer = residuals[q.payer];
        auto [payeeResidual, payeeUnknown] = received(q);
        // A constant link's amount is not in its flow. A payer with h 0 paid nothing, so its flows
        // cannot be divided back. Both kinds of posting become hidden.
        if (q.link->UseConstant || payer.h == 0) {
            known[k] = false;
            ++payer.paidUnknown;
            ++*payeeUnknown;
            continue;
        }
        double v = q.flow.value(i);
        // Undoes the settlement scaling. For example, a flow of 25 from a payer with h 0.5 and two
        // settlements becomes 100. Then the given part of the flow is removed.
        for (int s = 0; s < members_[q.payer].settlements && payer.h != 1; ++s) v /= payer.h;
        v -= q.flow.givenValue(i);
        amounts[k] = v;
        payer.paid -= v;
        *payeeResidual -= v;
    }
    // A hidden amount is what its payer's expenses or its payee's receipts leave over,
    // once that side has no other hidden amount.
    auto assign = [&](std::size_t k, double v) {
        const Posting& q = postings_[k];
        auto [payeeResidual, payeeUnknown] = received(q);
        amounts[k] = v;
        known[k] = true;
        residuals[q.payer].paid -= v;
        --residuals[q.payer].paidUnknown;
        *payeeResidual -= v;
        --*payeeUnknown;
    };
    // Repeats while some hidden posting is solved. Each assignment lowers an unknown count, so the
    // loop ends.
    for (bool progress = true; progress;) {
        progress = false;
        for (std::size_t k = 0; k < postings_.size(); ++k) {
            if (known[k]) continue;
            const Posting& q = postings_[k];
            auto [payeeResidual, payeeUnknown] = received(q);
            if (residuals[q.payer].paidUnknown == 1)
                assign(k, residuals[q.payer].paid);
            else if (*payeeUnknown == 1)
                assign(k, *payeeResidual);
            else
                continue;
            progress = true;
        }
        if (progress) continue;
        // Several hidden payments of one payer into the same series of one payee: their
        // sum is known, not its parts, so it is shown under the first one's transaction.
        std::unordered_map<std::size_t, std::vector<std::size_t>> hiddenOf;
        for (std::size_t k = 0; k < postings_.size(); ++k)
            if (!known[k]) hiddenOf[postings_[k].payer].push_back(k);
        for (auto& [payer, hidden] : hiddenOf) {
            const Posting& first = postings_[hidden.front()];
            bool onePayee = true;
            for (std::size_t k : hidden)
                onePayee = onePayee && postings_[k].payee == first.payee &&
                           postings_[k].toInvestmentInput == first.toInvestmentInput;
            // Merges only when all of this payer's hidden postings go into one series of one
            // payee.
            if (!onePayee) continue;
            assign(hidden.front(), residuals[payer].paid);
            for (std::size_t j = 1; j < hidden.size(); ++j) assign(hidden[j], 0);
            // Counts the postings folded into the first, which are given 0.
            out.merged += hidden.size() - 1;
            progress = true;
        }
    }

    for (std::size_t k = 0; k < postings_.size(); ++k) {
        if (!known[k]) {
            // Still hidden after solving and merging; these are counted, not booked.
            ++out.unrecovered;
            continue;
        }
        const Posting& q = postings_[k];
        const double v = amounts[k];
        if (v == 0) continue;
        const Member& payer = members_[q.payer];
        const Member& payee = members_[q.payee];
        // The payer's cell loses what the payee's gains, so each transfer row of the whole model
        // sums to zero.
        book(payer, q.transaction, -v);
        book(payee, q.transaction, v);
        if (payer.economy != payee.economy) {
            // Payments across economies go to the other economies column: plus v for the payer's
            // economy and minus v for the payee's. This keeps each economy's transfer row at zero.
            out.economies[payer.economy].at(q.transaction, FlowSector::OtherEconomies) += v;
            out.economies[payee.economy].at(q.transaction, FlowSector::OtherEconomies) -= v;
        }
    }
    return out;
}
