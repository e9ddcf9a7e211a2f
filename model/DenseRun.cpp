#include "DenseRun.h"

#include "TalvorEntity.h"

#include <algorithm>
#include <array>
#include <span>
#include <unordered_map>

namespace {

// The series behind each column, per kind, in column order.
constexpr std::array<SeriesKey, 13> sharedKeys = {
    SeriesKey::Balance,          SeriesKey::Income,           SeriesKey::InvestmentInput, SeriesKey::WelfareInput,
    SeriesKey::Expenses,         SeriesKey::Count,            SeriesKey::StabilityPercent, SeriesKey::StabilityTaxRate,
    SeriesKey::MaxIncome,        SeriesKey::PopulationGrowth, SeriesKey::IncomeChange,    SeriesKey::CumulativeLoss,
    SeriesKey::TaxRate,
};
constexpr std::array<SeriesKey, 18> consumerKeys = {
    sharedKeys[0], sharedKeys[1], sharedKeys[2], sharedKeys[3], sharedKeys[4], sharedKeys[5],
    sharedKeys[6], sharedKeys[7], sharedKeys[8], sharedKeys[9], sharedKeys[10], sharedKeys[11],
    sharedKeys[12], SeriesKey::MaxExpense, SeriesKey::Distress, SeriesKey::ProductsPurchased,
    SeriesKey::Price, SeriesKey::WelfarePayment,
};
constexpr std::array<SeriesKey, 18> producerKeys = {
    sharedKeys[0], sharedKeys[1], sharedKeys[2], sharedKeys[3], sharedKeys[4], sharedKeys[5],
    sharedKeys[6], sharedKeys[7], sharedKeys[8], sharedKeys[9], sharedKeys[10], sharedKeys[11],
    sharedKeys[12], SeriesKey::Wages, SeriesKey::SalesCount, SeriesKey::ProfitMargin,
    SeriesKey::InvestmentRate, SeriesKey::Inflation,
};
constexpr std::array<SeriesKey, 11> governmentKeys = {
    sharedKeys[0], sharedKeys[1], sharedKeys[2],  sharedKeys[3],           sharedKeys[4],         sharedKeys[5],
    sharedKeys[6], sharedKeys[7], SeriesKey::TotalCash, SeriesKey::CashRelease, SeriesKey::StabiltyRate,
};

static_assert(consumerKeys[DenseColumn::WelfarePayment] == SeriesKey::WelfarePayment);
static_assert(producerKeys[DenseColumn::Inflation] == SeriesKey::Inflation);
static_assert(governmentKeys[DenseColumn::StabiltyRate] == SeriesKey::StabiltyRate);

std::span<const SeriesKey> keysOf(EntityKind kind)
{
    switch (kind) {
    case EntityKind::Consumer: return consumerKeys;
    case EntityKind::Producer: return producerKeys;
    case EntityKind::Government: return governmentKeys;
    }
    return {};
}

// Builds a DenseRun's arrays from the model, refusing (false) whatever the dense rules
// would have to treat differently from the general ones.
class Gathering {
public:
    Gathering(const RunOrder& order, uint32_t n) : order_(order), n_(n)
    {
        indexOf_.reserve(order.consumers.size() + order.producers.size() + order.governments.size());
    }

    // Restored, the period from which a column's series holds only zeros.
    uint32_t zerosFrom(const TalvorEntityDataTimeSeries& s) const
    {
        return static_cast<uint32_t>(std::clamp<std::size_t>(s.LoadedValues.size(), 1, n_));
    }

    bool entitiesAndColumns(std::vector<DenseRun::Entity>& entities, std::vector<double*>& columns,
                            std::vector<DenseRun::Loaded>& loaded)
    {
        auto add = [&](TalvorEntityDataTimeSeries& s) {
            const uint32_t zeros = zerosFrom(s);
            if (zeros > 1) loaded.push_back({static_cast<uint32_t>(columns.size()), zeros});
            columns.push_back(s.Values.data());
        };
        for (const std::vector<TalvorEntity*>* list : {&order_.consumers, &order_.producers, &order_.governments})
            for (TalvorEntity* e : *list) {
                if (!indexOf_.emplace(&e->Data, static_cast<uint32_t>(entities.size())).second) return false;
                DenseRun::Entity d{};
                d.kind = e->Kind;
                d.column = static_cast<uint32_t>(columns.size());
                d.government = -1;
                d.origin = e;
                for (SeriesKey key : keysOf(e->Kind)) {
                    TalvorEntityDataTimeSeries* s = e->Data.rememberedSeries(key);
                    if (!s || s->Values.size() < n_) return false;
                    add(*s);
                }
                // The totals read balances through findSeries, which a link's flow of the
                // same name would stand in for.
                for (TalvorEntityLink& link : e->Links) {
                    if (link.Name == seriesKeyName(SeriesKey::Balance) || link.Name == seriesKeyName(SeriesKey::TotalCash))
                        return false;
                    // A link pays from its owner; the loader leaves an unresolved one without.
                    if (link.Flow.Values.size() < n_ || (link.Source && link.Source != &e->Data)) return false;
                    add(link.Flow);
                }
                entities.push_back(d);
            }
        return true;
    }

    bool links(std::vector<DenseRun::Entity>& entities, std::vector<DenseRun::Link>& links)
    {
        for (uint32_t at = 0; at < entities.size(); ++at) {
            DenseRun::Entity& d = entities[at];
            TalvorEntity& e = *d.origin;
            d.firstLink = static_cast<uint32_t>(links.size());
            d.linkCount = static_cast<uint32_t>(e.Links.size());
            const uint32_t flows = d.column + static_cast<uint32_t>(keysOf(d.kind).size());
            for (uint32_t j = 0; j < e.Links.size(); ++j) {
                TalvorEntityLink& link = e.Links[j];
                DenseRun::Link l{};
                l.type = link.TypeCode;
                l.ownerKind = link.OwnerKind;
                l.useConstant = link.UseConstant;
                l.resolved = link.Source != nullptr && link.Target != nullptr;
                l.value = link.LinkValue;
                l.owner = at;
                l.target = -1;
                l.product = -1;
                l.flow = flows + j;
                if (l.resolved) {
                    auto target = indexOf_.find(link.Target);
                    if (target == indexOf_.end()) return false;
                    l.target = static_cast<int32_t>(target->second);
                }
                d.constantFlows = d.constantFlows || link.UseConstant;
                links.push_back(l);
            }
        }
        return true;
    }

    // Every producer's own products, then any other product a purchase may reach.
    bool products(std::vector<DenseRun::Entity>& entities, std::vector<DenseRun::Link>& links,
                  std::vector<DenseRun::Product>& products, std::vector<DenseRun::Input>& inputs)
    {
        for (DenseRun::Entity& d : entities) {
            d.firstProduct = static_cast<uint32_t>(products.size());
            if (d.kind == EntityKind::Producer)
                for (auto& [name, product] : d.origin->Data.Products) add(product, products);
            d.productCount = static_cast<uint32_t>(products.size()) - d.firstProduct;
        }
        for (DenseRun::Link& l : links) {
            if (l.type != LinkType::Products || !l.resolved) continue;
            TalvorEntityLink& link = entities[l.owner].origin->Links[&l - &links[entities[l.owner].firstLink]];
            if (TalvorProduct* product = link.RunProduct.known() ? link.RunProduct.get() : nullptr)
                l.product = add(*product, products);
        }
        // Inputs and wage links, for every product gathered, those added on the way included.
        for (std::size_t at = 0; at < products.size(); ++at) {
            TalvorProduct& product = *products[at].origin;
            products[at].firstInput = static_cast<uint32_t>(inputs.size());
            for (auto& [name, input] : product.SecondaryProducts)
                inputs.push_back({input.Product ? add(*input.Product, products) : -1, input.ProductRatio});
            products[at].inputCount = static_cast<uint32_t>(inputs.size()) - products[at].firstInput;
            if (!wageLinkOf(product, entities, products[at].wageLink)) return false;
        }
        return true;
    }

    // Whatever each link's rule and each purchase reach must be of a kind that has the
    // series: the general rules would create the series anywhere else.
    static bool kindsFit(const std::vector<DenseRun::Entity>& entities, const std::vector<DenseRun::Link>& links)
    {
        for (const DenseRun::Link& l : links) {
            if (l.target < 0) continue;
            const EntityKind owner = entities[l.owner].kind;
            const EntityKind target = entities[static_cast<std::size_t>(l.target)].kind;
            switch (l.type) {
            case LinkType::Products:
                if (owner == EntityKind::Consumer && l.product >= 0 && target != EntityKind::Producer) return false;
                break;
            case LinkType::StabilityTax:
                if (owner != EntityKind::Government && target != EntityKind::Government) return false;
                break;
            case LinkType::Welfare:
            case LinkType::StabilityPayment:
                if (owner == EntityKind::Government && target != EntityKind::Consumer) return false;
                break;
            default: break;
            }
        }
        return true;
    }

    bool governments(std::vector<DenseRun::Entity>& entities)
    {
        for (DenseRun::Entity& d : entities) {
            if (d.kind != EntityKind::Consumer) continue;
            const RunReference<TalvorEntity>& government = d.origin->RunGovernment;
            if (!government.known()) return false;
            if (!government.get()) continue;
            auto found = indexOf_.find(&government.get()->Data);
            if (found == indexOf_.end()) return false;
            d.government = static_cast<int32_t>(found->second);
        }
        return true;
    }

    uint32_t indexOf(TalvorEntity* e) const { return indexOf_.at(&e->Data); }

private:
    int32_t add(TalvorProduct& product, std::vector<DenseRun::Product>& products)
    {
        auto [it, added] = productIndex_.emplace(&product, static_cast<int32_t>(products.size()));
        if (added)
            products.push_back({product.UnitPrice, product.SoldUnits, product.WageRate, product.LabourUnits,
                                product.LabourRate, -1, 0, 0, &product});
        return it->second;
    }

    // A wage link pays from its owner, a producer, whose wages the purchase adds to; a
    // resolved link's Source is its owner's data.
    bool wageLinkOf(const TalvorProduct& product, const std::vector<DenseRun::Entity>& entities, int32_t& wageLink) const
    {
        wageLink = -1;
        const TalvorEntityLink* link = product.WageLink;
        if (!link || link->Source == nullptr || link->Target == nullptr) return true;
        auto owner = indexOf_.find(link->Source);
        if (owner == indexOf_.end()) return false;
        const DenseRun::Entity& d = entities[owner->second];
        const std::vector<TalvorEntityLink>& ownLinks = d.origin->Links;
        if (d.kind != EntityKind::Producer || link < ownLinks.data() || link >= ownLinks.data() + ownLinks.size())
            return false;
        wageLink = static_cast<int32_t>(d.firstLink + (link - ownLinks.data()));
        return true;
    }

    const RunOrder& order_;
    uint32_t n_;
    std::unordered_map<const TalvorEntityData*, uint32_t> indexOf_;
    std::unordered_map<const TalvorProduct*, int32_t> productIndex_;
};

}  // namespace

std::unique_ptr<DenseRun> DenseRun::gather(const RunOrder& order, uint32_t n, bool restored)
{
    if (n < 2) return nullptr;
    std::unique_ptr<DenseRun> run(new DenseRun);
    Gathering g(order, n);
    if (!g.entitiesAndColumns(run->entities_, run->columns_, run->loaded_)) return nullptr;
    if (!g.links(run->entities_, run->links_)) return nullptr;
    if (!g.products(run->entities_, run->links_, run->products_, run->inputs_)) return nullptr;
    if (!Gathering::kindsFit(run->entities_, run->links_)) return nullptr;
    if (!g.governments(run->entities_)) return nullptr;
    for (const RunOrder::Economy& economy : order.economies) {
        Economy& dense = run->economies_.emplace_back(Economy{g.indexOf(economy.government), {}});
        for (TalvorEntity* member : economy.members) dense.members.push_back(g.indexOf(member));
    }
    for (const Entity& e : run->entities_) {
        if (e.kind == EntityKind::Consumer) ++run->consumers_;
        if (e.kind == EntityKind::Producer) ++run->producers_;
    }
    // The phases go by registry, the rules by kind: both must agree on every entity.
    if (run->consumers_ != order.consumers.size() || run->producers_ != order.producers.size()) return nullptr;
    for (std::size_t at = 0; at < order.consumers.size(); ++at)
        if (run->entities_[at].kind != EntityKind::Consumer) return nullptr;
    for (std::size_t at = 0; at < order.producers.size(); ++at)
        if (run->entities_[run->consumers_ + at].kind != EntityKind::Producer) return nullptr;

    for (Entity& e : run->entities_) {
        // LinkAmounts are sized now, so giving them back never allocates.
        e.origin->LinkAmounts.resize(e.origin->Links.size(), 0.0);
        e.settledInFullAt = 0;
        e.countStartedAt = e.origin->CountStartedAt;
    }
    run->periods_ = n;
    run->restored_ = restored;
    run->width_ = run->columns_.size();
    run->amounts_.assign(run->links_.size(), 0.0);
    run->cells_.reset(new double[RingRows * run->width_]);
    run->givenBack_ = false;
    return run;
}

namespace {

// Moves periods [0, count) of every column between the series' values (from `first`
// on) and `count` consecutive rows of `width` cells from `rows` on: into the rows when
// Take, else back into the series, leaving the cells zero when Clear. Fixed, when not 0,
// is the count, known to the compiler.
template <bool Take, bool Clear, uint32_t Fixed>
void moveColumns(const std::vector<double*>& columns, uint32_t first, double* rows, uint32_t count)
{
    constexpr std::size_t ahead = 16;  // every column's values lie elsewhere: ask well ahead
    const uint32_t n = Fixed ? Fixed : count;
    const std::size_t width = columns.size();
    for (std::size_t c = 0; c < width; ++c) {
        if (c + ahead < width) {
            __builtin_prefetch(columns[c + ahead] + first, Take ? 0 : 1);
            __builtin_prefetch(columns[c + ahead] + first + n - 1, Take ? 0 : 1);
        }
        double* values = columns[c] + first;
        double* cell = rows + c;
#pragma GCC unroll 8
        for (uint32_t r = 0; r < n; ++r) {
            if constexpr (Take) {
                cell[r * width] = values[r];
            } else {
                values[r] = cell[r * width];
                if constexpr (Clear) cell[r * width] = 0;
            }
        }
    }
}

}  // namespace

template <bool Take>
void DenseRun::move(uint32_t from, uint32_t to)
{
    // Blocks start at multiples of BlockRows, so each lies in consecutive rows of the ring.
    for (uint32_t block = from; block < to; block += BlockRows) {
        const uint32_t count = std::min(to - block, BlockRows);
        // Rows given back make room for later periods, which a restored run starts at
        // zero: clearing them while they are at hand spares a pass over them when taking.
        const bool clear = !Take && restored_;
        if (count == BlockRows && clear)
            moveColumns<Take, true, BlockRows>(columns_, block, row(block), count);
        else if (count == BlockRows)
            moveColumns<Take, false, BlockRows>(columns_, block, row(block), count);
        else if (clear)
            moveColumns<Take, true, 0>(columns_, block, row(block), count);
        else
            moveColumns<Take, false, 0>(columns_, block, row(block), count);
    }
}

void DenseRun::take(uint32_t from, uint32_t to)
{
    heldTo_ = to;
    if (!restored_ || from == 0) {
        move<true>(from, to);
        return;
    }
    // Rows used for the first time hold nothing yet; any others were cleared when given back.
    if (from < RingRows)
        for (uint32_t k = from; k < to; ++k) std::fill_n(row(k), width_, 0.0);
    for (const Loaded& l : loaded_) {
        const double* values = columns_[l.column];
        for (uint32_t k = from; k < std::min(to, l.zerosFrom); ++k) row(k)[l.column] = values[k];
    }
}

void DenseRun::giveBackTo(uint32_t to)
{
    move<false>(heldFrom_, to);
    heldFrom_ = to;
}

void DenseRun::giveBackAll()
{
    if (givenBack_) return;
    givenBack_ = true;
    giveBackTo(heldTo_);
    for (const Entity& e : entities_) {
        std::copy_n(amounts_.begin() + e.firstLink, e.linkCount, e.origin->LinkAmounts.begin());
        e.origin->CountStartedAt = e.countStartedAt;
    }
    for (const Product& p : products_) {
        p.origin->UnitPrice = p.unitPrice;
        p.origin->SoldUnits = p.soldUnits;
        p.origin->WageRate = p.wageRate;
        p.origin->LabourUnits = p.labourUnits;
    }
}

DenseRun::~DenseRun()
{
    giveBackAll();
}

void DenseRun::run(const std::function<void(int32_t, int32_t)>& progress)
{
    take(0, std::min(BlockRows, periods_));
    for (uint32_t i = 1; i < periods_; ++i) {
        if (i % BlockRows == 0) {
            // Period i reads period i-1 and writes i; every period before i-1 is final
            // once i-1 has run, and the block it held makes room for the next.
            if (i >= RingRows) giveBackTo(i - BlockRows);
            take(i, std::min(i + BlockRows, periods_));
        }
        simulatePeriod(i);
        if (progress) progress(static_cast<int32_t>(i), static_cast<int32_t>(periods_));
    }
    giveBackAll();
}
