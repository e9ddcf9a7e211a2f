// Compiles the registries into the run's tables, once per load.

#include "CompiledModel.h"

#include "RunTables.h"
#include "SeriesNames.h"
#include "SeriesTouches.h"
#include "TalvorEconomy.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace {

// What the rules do to one series of one entity.
struct Touched {
    // Set once any touch of this series happens at the start; the other two fields keep, per
    // timing, the earliest period a touch gives, so touches at periods 3 then 1 leave 1.
    bool atStart = false;
    // UINT8_MAX means no AtPeriod touch has been added; touched() counts the series as used once
    // any of the three fields leaves its initial value.
    uint8_t firstAtPeriod = UINT8_MAX;
    uint8_t firstAtPrevious = UINT8_MAX;
    // Folds one touch into this series' record. Repeats are harmless: the flag only turns on, and
    // each period field only moves down.
    void add(const SeriesTouch& touch)
    {
        switch (touch.when) {
        case SeriesTouch::AtStart: atStart = true; break;
        case SeriesTouch::AtPeriod: firstAtPeriod = std::min(firstAtPeriod, touch.firstPeriod); break;
        case SeriesTouch::AtPrevious: firstAtPrevious = std::min(firstAtPrevious, touch.firstPeriod); break;
        }
    }
};
using EntityTouches = std::array<Touched, SeriesKeyCount>;

// One Touched per SeriesKey, indexed by the key's integer value, so a list's touches of the same
// key merge into one record.
void addTouches(EntityTouches& touches, std::span<const SeriesTouch> list)
{
    for (const SeriesTouch& touch : list) touches[static_cast<std::size_t>(touch.key)].add(touch);
}

// The series names an entity of this kind gets when its entry in entityInfo has hasKindSeries set;
// an unknown kind gets none.
std::span<const std::string_view> kindSeriesNames(EntityKind kind)
{
    switch (kind) {
    case EntityKind::Consumer: return consumerSeriesNames;
    case EntityKind::Producer: return producerSeriesNames;
    case EntityKind::Government: return governmentSeriesNames;
    }
    return {};
}

// Fills one CompiledTables from an economy in a fixed order: entities first, then products (which
// need the entity indices), links (which need the entity and product indices), touches (which need
// resolved links and products), and columns (which need the touches).
class Compiler {
public:
    Compiler(const TalvorEconomy& economy, CompiledTables& t) : economy_(economy), t_(t) {}

    void compile()
    {
        // With loaded state, prices, wage rates, flows, series values and MaxCash are taken from
        // their Loaded copies, so the tables hold what a run starts from.
        loaded_ = economy_.hasLoadedState();
        t_.timescale = economy_.Timescale;
        t_.dataYears = economy_.DataYears;
        t_.periodCount = economy_.PeriodCount;
        t_.maxCash = loaded_ ? economy_.LoadedMaxCash : economy_.MaxCash;

        // Export order, which is also the order of the entity table: a group's entities lie
        // together there, from the first, and consumers are in phase order too.
        std::size_t entityCount = economy_.governments.size();
        // Counts governments plus every producer and consumer group, only to reserve dataIndex_
        // and byName once.
        for (const GroupedEntityRegistry* registry : {&economy_.producers, &economy_.consumers})
            for (const auto& [gov, group] : *registry) entityCount += group.size();
        dataIndex_.reserve(entityCount);
        t_.byName.reserve(entityCount);
        // Index of each group's first entity; valid because add() appends a group's entities one
        // after another.
        std::unordered_map<const EntityRegistry*, uint32_t> firstOfGroup;
        // Governments come first, so entities 0 to governmentCount - 1 are governments; the byName
        // loop below starts after them, and the economy loop's counter relies on it.
        for (const auto& [name, e] : economy_.governments) add(e, &t_.governments);
        for (const auto& [registry, list] : {std::pair{&economy_.producers, &t_.producers}, {&economy_.consumers, &t_.consumers}})
            for (const auto& [gov, group] : *registry) {
                firstOfGroup.emplace(&group, static_cast<uint32_t>(t_.entities.size()));
                for (const auto& [name, e] : group) add(e, list);
            }
        t_.governmentCount = static_cast<uint32_t>(t_.governments.size());
        // Consecutive entities of the same compiled kind share one phase entry, and a change of
        // kind starts a new one: consumers C1, C2 then producer P1 give two entries. The kind read
        // is the one add() stored, which may differ from the registry the entity came from.
        for (const std::vector<uint32_t>* list : {&t_.consumers, &t_.producers, &t_.governments})
            for (uint32_t e : *list) {
                const EntityKind kind = t_.entities[e].kind;
                if (t_.phaseOrder.empty() || t_.phaseOrder.back().kind != kind) t_.phaseOrder.push_back({kind, {}});
                t_.phaseOrder.back().entities.push_back(e);
            }
        // Key is government, a NUL, then name; governments are not entered, and try_emplace keeps
        // the first entity when a key repeats.
        for (uint32_t e = t_.governmentCount; e < t_.entities.size(); ++e)
            t_.byName.try_emplace(t_.entityInfo[e].government + '\0' + t_.entityInfo[e].name, e);

        // Matches each government's entity index, since this loop walks the same map in the same
        // order as the add() loop.
        uint32_t government = 0;
        for (const auto& [name, g] : economy_.governments) {
            CompiledTables::Economy& members = t_.economies.emplace_back();
            members.government = government;
            // A government's members are its consumers, then its producers, found by the
            // government's name; a missing group adds nothing.
            for (const GroupedEntityRegistry* registry : {&economy_.consumers, &economy_.producers}) {
                auto group = registry->find(name);
                if (group == registry->end()) continue;
                const uint32_t first = firstOfGroup.at(&group->second);
                for (uint32_t k = 0; k < group->second.size(); ++k) members.members.push_back(first + k);
            }
            // Each consumer of this government counts toward it; gatherTouches later makes that
            // government's Count a touched series.
            if (auto consumers = economy_.consumers.find(name); consumers != economy_.consumers.end()) {
                const uint32_t first = firstOfGroup.at(&consumers->second);
                for (uint32_t k = 0; k < consumers->second.size(); ++k) t_.entities[first + k].countsToward = government;
            }
            ++government;
        }

        compileProducts();
        compileLinks();
        gatherTouches();
        assignColumns();
    }

private:
    // Appends one entity; entities_, entityInfo and t_.entities stay parallel by index, and
    // dataIndex_ lets links and products find the index from the record's data.
    void add(const TalvorEntity& e, std::vector<uint32_t>* list)
    {
        const uint32_t index = static_cast<uint32_t>(t_.entities.size());
        dataIndex_.emplace(&e.Data, index);
        entities_.push_back(&e);
        if (list != nullptr) list->push_back(index);
        CompiledEntity& c = t_.entities.emplace_back();
        c.kind = e.Kind;
        // c.kind is passed along with the entity's Type; the result is stored as hasKindSeries,
        // which decides whether otherSeries adds the kind's series names.
        const bool hasKindSeries = entityKindFromType(e.Type, c.kind);
        t_.entityInfo.push_back({{e.Balance, e.Count, e.TaxRate, e.ProfitMargin, e.InvestmentRate, e.StabilityTaxRate,
                                  e.StabilityPercent, e.MaxCash},
                                 e.Name,
                                 e.GovName,
                                 hasKindSeries});
    }

    // NoIndex for data that was never added, such as an entity outside the economy's registries.
    uint32_t entityOf(const TalvorEntityData* data) const
    {
        auto it = dataIndex_.find(data);
        return it == dataIndex_.end() ? NoIndex : it->second;
    }

    // Lays each entity's products out together from firstProduct. Inputs are resolved in a second
    // pass because an input may name a product of an entity not yet reached.
    void compileProducts()
    {
        std::size_t productCount = 0;
        for (const TalvorEntity* e : entities_) productCount += e->Data.Products.size();
        productIndex_.reserve(productCount);
        t_.products.reserve(productCount);
        t_.productInfo.reserve(productCount);
        for (std::size_t ei = 0; ei < entities_.size(); ++ei) {
            CompiledEntity& c = t_.entities[ei];
            c.firstProduct = static_cast<uint32_t>(t_.products.size());
            for (const auto& [name, product] : entities_[ei]->Data.Products) {
                productIndex_.emplace(&product, static_cast<uint32_t>(t_.products.size()));
                CompiledProduct& p = t_.products.emplace_back();
                p.maker = static_cast<uint32_t>(ei);
                // Unit price and wage rate follow loaded_, while LabourRate is always the current
                // value.
                t_.productInfo.push_back({{loaded_ ? product.LoadedUnitPrice : product.UnitPrice,
                                           loaded_ ? product.LoadedWageRate : product.WageRate, product.LabourRate},
                                          name});
            }
            c.productCount = static_cast<uint32_t>(t_.products.size()) - c.firstProduct;
        }
        // Inputs once every product has its index.
        std::size_t k = 0;
        // Walks entities and products in the same order as the first pass, so t_.products[k] is
        // the product being read.
        for (const TalvorEntity* e : entities_)
            for (const auto& [name, product] : e->Data.Products) {
                CompiledProduct& p = t_.products[k++];
                p.firstInput = static_cast<uint32_t>(t_.inputs.size());
                for (const auto& [inputName, input] : product.SecondaryProducts) {
                    // An input whose product is null or not indexed gets NoIndex and is skipped by
                    // wageLinksOf.
                    auto it = productIndex_.find(input.Product);
                    t_.inputs.push_back({input.ProductRatio, it == productIndex_.end() ? NoIndex : it->second, inputName});
                }
                p.inputCount = static_cast<uint32_t>(t_.inputs.size()) - p.firstInput;
            }
    }

    // Compiles each entity's links together from firstLink, in Links order, which the wage-link
    // lookup below depends on.
    void compileLinks()
    {
        for (std::size_t ei = 0; ei < entities_.size(); ++ei) {
            CompiledEntity& c = t_.entities[ei];
            c.firstLink = static_cast<uint32_t>(t_.links.size());
            for (const TalvorEntityLink& link : entities_[ei]->Links) {
                CompiledLink& l = t_.links.emplace_back();
                l.type = link.TypeCode;
                l.ownerKind = link.OwnerKind;
                l.owner = static_cast<uint32_t>(ei);
                // The target stays unresolved unless both ends are set and the target data belongs
                // to an indexed entity.
                if (link.Source != nullptr && link.Target != nullptr) l.target = entityOf(link.Target);
                if (l.target != NoIndex) {
                    auto product = link.Target->Products.find(link.ProductName);
                    // at() cannot miss here: the target was indexed, so every one of its products
                    // was indexed in compileProducts.
                    if (product != link.Target->Products.end()) l.product = productIndex_.at(&product->second);
                }
                t_.linkInfo.push_back({{link.LinkValue, link.LinkFactor, link.UseConstant}, link.Name});
                t_.loadedFlows.push_back(loaded_ ? link.Flow.LoadedValues : link.Flow.Values);
            }
            c.linkCount = static_cast<uint32_t>(t_.links.size()) - c.firstLink;
            // One acting entry per entity: [first, payments) holds a consumer's Products links,
            // [payments, end) the links paysAlong accepts for its kind.
            ActingLinks& acting = t_.acting.emplace_back();
            acting.first = static_cast<uint32_t>(t_.actingLinks.size());
            for (uint32_t j = c.firstLink; j < c.firstLink + c.linkCount; ++j)
                if (c.kind == EntityKind::Consumer && t_.links[j].type == LinkType::Products) t_.actingLinks.push_back(j);
            acting.payments = static_cast<uint32_t>(t_.actingLinks.size());
            for (uint32_t j = c.firstLink; j < c.firstLink + c.linkCount; ++j)
                if (paysAlong(c.kind, t_.links[j].type)) t_.actingLinks.push_back(j);
            acting.end = static_cast<uint32_t>(t_.actingLinks.size());
        }
        // WageLink is a place in the maker's Links, and that entity's compiled links follow the
        // same order, so firstLink 10 with WageLink 2 gives link 12. A missing maker, an
        // out-of-range place (NoWageLink included) or an unresolved link leaves the product
        // without wages.
        std::size_t k = 0;
        for (const TalvorEntity* e : entities_)
            for (const auto& [name, product] : e->Data.Products) {
                CompiledProduct& p = t_.products[k++];
                const TalvorEntity* maker = economy_.findProducer(product.Government, product.Producer);
                if (maker == nullptr || product.WageLink >= maker->Links.size()) continue;
                const uint32_t m = entityOf(&maker->Data);
                if (m == NoIndex) continue;
                const uint32_t w = t_.entities[m].firstLink + static_cast<uint32_t>(product.WageLink);
                if (t_.links[w].target != NoIndex) p.wageLink = w;
            }
    }

    // The wage links a purchase of the product pays through, its inputs' included.
    void wageLinksOf(uint32_t product, std::vector<char>& seen, std::vector<uint32_t>& out) const
    {
        // seen marks each product once per walk, so shared inputs add their wage link once and a
        // cycle of inputs ends.
        if (seen[product]) return;
        seen[product] = 1;
        const CompiledProduct& p = t_.products[product];
        if (p.wageLink != NoIndex) out.push_back(p.wageLink);
        for (uint32_t k = p.firstInput; k < p.firstInput + p.inputCount; ++k)
            if (t_.inputs[k].product != NoIndex) wageLinksOf(t_.inputs[k].product, seen, out);
    }

    // Builds each entity's touch record from its kind's own touches, its links' rules, the wage
    // links purchases reach and the totals, before assignColumns gives columns.
    void gatherTouches()
    {
        touches_.assign(t_.entities.size(), EntityTouches{});
        for (uint32_t e : t_.consumers) addTouches(touches_[e], ownTouches(t_.entities[e].kind));
        for (uint32_t e : t_.producers) addTouches(touches_[e], ownTouches(t_.entities[e].kind));
        for (uint32_t e : t_.governments) addTouches(touches_[e], ownTouches(t_.entities[e].kind));

        std::vector<char> wagePaid(t_.links.size(), 0);
        std::vector<char> seen;
        std::vector<uint32_t> wageLinks;
        for (const CompiledLink& link : t_.links) {
            // A link with no target, or a Products link with no product, touches nothing and
            // cannot mark wage links.
            if (link.target == NoIndex) continue;
            if (link.type == LinkType::Products && link.product == NoIndex) continue;
            const LinkTouches touches = linkTouches(link.type, t_.entities[link.owner].kind);
            addTouches(touches_[link.owner], touches.owner);
            addTouches(touches_[link.target], touches.target);
            // Wage links count as paid only when reached from a Products link whose rule touches
            // its owner; seen is reset so each link walks all products afresh.
            if (link.type == LinkType::Products && !touches.owner.empty()) {
                seen.assign(t_.products.size(), 0);
                wageLinks.clear();
                wageLinksOf(link.product, seen, wageLinks);
                for (uint32_t w : wageLinks) wagePaid[w] = 1;
            }
        }
        // Applied once per wage link however many purchases reach it, since add() merges repeats
        // anyway.
        for (std::size_t w = 0; w < t_.links.size(); ++w) {
            if (!wagePaid[w]) continue;
            addTouches(touches_[t_.links[w].owner], wageLinkOwnerTouches());
            addTouches(touches_[t_.links[w].target], wageLinkTargetTouches());
        }

        // The totals read each government's TotalCash and the Balance of the government and its
        // members, unless an entity has a flow named Balance.
        for (const CompiledTables::Economy& economy : t_.economies) {
            balanceReadInTotals(economy.government);
            touches_[economy.government][static_cast<std::size_t>(SeriesKey::TotalCash)].add(totalsCashTouch);
            for (uint32_t member : economy.members) balanceReadInTotals(member);
        }
        for (uint32_t e : t_.consumers)
            if (uint32_t g = t_.entities[e].countsToward; g != NoIndex)
                touches_[g][static_cast<std::size_t>(SeriesKey::Count)].add(governmentCountTouch);
    }

    // The totals read a link named "Balance" rather than the series.
    void balanceReadInTotals(uint32_t e)
    {
        // A link named Balance stands in for the series in the totals, so the series is touched
        // only when no such link exists.
        if (flowNamed(e, "Balance") == NoIndex)
            touches_[e][static_cast<std::size_t>(SeriesKey::Balance)].add(totalsBalanceTouch);
    }

    // The first of the entity's links with that name, or NoIndex.
    uint32_t flowNamed(uint32_t e, std::string_view name) const
    {
        const CompiledEntity& c = t_.entities[e];
        for (uint32_t j = c.firstLink; j < c.firstLink + c.linkCount; ++j)
            if (t_.linkInfo[j].name == name) return j;
        return NoIndex;
    }

    // A series no rule touches gets no column from the key layout.
    static bool touched(const Touched& t)
    {
        return t.atStart || t.firstAtPeriod != UINT8_MAX || t.firstAtPrevious != UINT8_MAX;
    }

    // Columns go key by key, each key's columns in entity order from the first entity
    // that touches it to the last, then the flows in link order: a phase reads a few keys
    // of every entity in turn and postings land in one key's columns, so a period runs
    // along a few dense stretches of a row rather than through every column of it. Kinds
    // lie together in entity order, so a key of one kind spans little more than its kind.
    void assignColumns()
    {
        // Each touched key spans every entity from its first to its last toucher: touched by
        // entities 3 and 7 only, it takes 5 columns and entities 4 to 6 get unused ones.
        uint32_t next = 0;
        for (std::size_t k = 0; k < SeriesKeyCount; ++k) {
            KeyColumns& key = t_.keyColumns[k];
            uint32_t last = 0;
            key.first = NoIndex;
            for (uint32_t ei = 0; ei < touches_.size(); ++ei) {
                if (!touched(touches_[ei][k])) continue;
                if (key.first == NoIndex) key.first = ei;
                last = ei;
            }
            // An untouched key is reset to its default and takes no columns.
            if (key.first == NoIndex) {
                key = {};
                continue;
            }
            key.count = last - key.first + 1;
            key.base = next;
            next += key.count;
        }
        // Flow columns follow all key columns, one per link in link order.
        uint32_t nextFlow = next;
        t_.series.resize(t_.entities.size());
        for (std::size_t ei = 0; ei < t_.entities.size(); ++ei) {
            CompiledEntity& c = t_.entities[ei];
            const EntityTouches& touches = touches_[ei];
            for (std::size_t k = 0; k < SeriesKeyCount; ++k)
                if (touched(touches[k])) t_.entityInfo[ei].touchedKeys |= 1u << k;
            // The entity's series in name order: those the model gives it merged with its
            // kind's series and the keys the rules touch.
            const std::vector<OtherSeries>& others = otherSeries(c, t_.entityInfo[ei], touches);
            const auto& givenSeries = entities_[ei]->Data.Series;
            std::vector<ResultSeries>& list = t_.series[ei];
            list.reserve(givenSeries.size() + others.size());
            // Merges the model's series with the other series by name; both are walked in name
            // order, and an equal name consumes one of each into a single result.
            auto model = givenSeries.begin();
            for (auto other = others.begin(); model != givenSeries.end() || other != others.end();) {
                const bool fromModel = model != givenSeries.end() && (other == others.end() || model->first <= other->name);
                const bool fromOthers = other != others.end() && (model == givenSeries.end() || other->name <= model->first);
                ResultSeries& r = list.emplace_back();
                if (fromModel) {
                    const TalvorEntityDataTimeSeries& s = model->second;
                    r.name = model->first;
                    r.label = s.Name;
                    r.loaded = true;
                    r.values = loaded_ ? s.LoadedValues : s.Values;
                    ++model;
                } else {
                    r.name = other->name;
                }
                if (fromOthers) {
                    // A kind series takes its own name as label, even over the model's label when
                    // both give the name.
                    if (other->kindSeries) {
                        r.label = other->name;
                        r.kindSeries = true;
                    }
                    if (other->key != NoKey) {
                        const std::size_t k = other->key;
                        // base 40, first 3, entity 5 gives column 42.
                        r.column = t_.keyColumns[k].base + (static_cast<uint32_t>(ei) - t_.keyColumns[k].first);
                        r.startTouch = touches[k].atStart;
                        r.firstAtPeriod = touches[k].firstAtPeriod;
                        r.firstAtPrevious = touches[k].firstAtPrevious;
                    }
                    ++other;
                }
                // Only a series named Balance is marked to show after a run.
                r.shownAfterRun = r.name == "Balance";
                // Given values are recorded only for a series that has both a column and values.
                if (r.column != NoIndex && !r.values.empty()) given(r.column, r.values);
            }
            for (uint32_t j = c.firstLink; j < c.firstLink + c.linkCount; ++j) t_.links[j].flowColumn = nextFlow++;
        }
        // A rule that touched a series the table left out would write here, read by no one.
        const uint32_t scratch = nextFlow++;
        // Last column of the row, after every flow.
        t_.scratchColumn = scratch;
        t_.columnCount = nextFlow;
        // A flow named Balance or TotalCash takes the place of the key's column for that entity.
        for (std::size_t ei = 0; ei < t_.entities.size(); ++ei) {
            CompiledEntity& c = t_.entities[ei];
            const uint32_t balanceFlow = flowNamed(static_cast<uint32_t>(ei), "Balance");
            const uint32_t cashFlow = flowNamed(static_cast<uint32_t>(ei), "TotalCash");
            c.balanceColumn = balanceFlow != NoIndex ? t_.links[balanceFlow].flowColumn
                                                     : t_.columnOf(static_cast<uint32_t>(ei), SeriesKey::Balance);
            c.totalCashColumn = cashFlow != NoIndex ? t_.links[cashFlow].flowColumn
                                                    : t_.columnOf(static_cast<uint32_t>(ei), SeriesKey::TotalCash);
        }
        // An unresolved end writes to the scratch column rather than to some entity's column.
        for (CompiledLink& link : t_.links) {
            auto column = [&](uint32_t e, SeriesKey key) {
                return e == NoIndex ? scratch : t_.columnOf(e, key);
            };
            link.expensesColumn = column(link.owner, SeriesKey::Expenses);
            link.incomeColumn = column(link.target, SeriesKey::Income);
            link.investmentInputColumn = column(link.target, SeriesKey::InvestmentInput);
            link.salesCountColumn = column(link.target, SeriesKey::SalesCount);
        }
        // Key-major, then entity order, matches the layout, so carried columns 12, 13, 14 merge
        // into one run {12, 3}.
        for (std::size_t k = 0; k < SeriesKeyCount; ++k) {
            const SeriesKey key = static_cast<SeriesKey>(k);
            for (uint32_t e = 0; e < t_.entities.size(); ++e) {
                if (!carriesRate(t_.entities[e].kind, key)) continue;
                const uint32_t c = t_.columnOf(e, key);
                std::vector<ColumnRun>& runs = t_.carriedColumns;
                if (!runs.empty() && runs.back().first + runs.back().count == c)
                    ++runs.back().count;
                else
                    runs.push_back({c, 1});
            }
        }
        // Each product keeps a copy of its wage link and the column of its owner's Wages.
        for (CompiledProduct& p : t_.products) {
            if (p.wageLink == NoIndex) continue;
            p.wages = t_.links[p.wageLink];
            p.wagesColumn = t_.columnOf(p.wages.owner, SeriesKey::Wages);
        }
        for (std::size_t j = 0; j < t_.links.size(); ++j)
            if (!t_.loadedFlows[j].empty()) given(t_.links[j].flowColumn, t_.loadedFlows[j]);
        // Longest given columns first; equal lengths keep the order they were added in.
        std::stable_sort(t_.givenColumns.begin(), t_.givenColumns.end(),
                         [](const GivenColumn& a, const GivenColumn& b) { return a.length > b.length; });
    }

    // A series the model need not give: one of the entity's kind, or a key a rule touches.
    static constexpr std::size_t NoKey = SIZE_MAX;
    // One candidate series: a kind series, a touched key, or both after merging.
    struct OtherSeries {
        std::string_view name;
        bool kindSeries = false;
        std::size_t key = NoKey;
    };

    // The entity's other series in name order, each name once.
    const std::vector<OtherSeries>& otherSeries(const CompiledEntity& c, const EntityInfo& info,
                                                const EntityTouches& touches)
    {
        // others_ is reused, so the returned reference is valid only until the next call.
        others_.clear();
        if (info.hasKindSeries)
            for (std::string_view name : kindSeriesNames(c.kind)) others_.push_back({name, true, NoKey});
        for (std::size_t k = 0; k < SeriesKeyCount; ++k)
            if (touched(touches[k])) others_.push_back({SeriesKeyNames[k], false, k});
        // Stable sort, then equal neighbours fold into one, keeping the kind flag and the key from
        // either.
        std::stable_sort(others_.begin(), others_.end(),
                         [](const OtherSeries& a, const OtherSeries& b) { return a.name < b.name; });
        std::size_t kept = 0;
        for (const OtherSeries& o : others_) {
            if (kept > 0 && others_[kept - 1].name == o.name) {
                others_[kept - 1].kindSeries |= o.kindSeries;
                if (o.key != NoKey) others_[kept - 1].key = o.key;
            } else {
                others_[kept++] = o;
            }
        }
        others_.resize(kept);
        return others_;
    }

    // Keeps values.data(), not a copy, so values must stay alive and unresized while the tables
    // are read.
    void given(uint32_t column, const std::vector<double>& values)
    {
        // A series longer than any run could be is read no further than a run reaches.
        const std::size_t length = std::min<std::size_t>(values.size(), UINT32_MAX);
        t_.givenColumns.push_back({column, static_cast<uint32_t>(length), values.data()});
    }

    const TalvorEconomy& economy_;
    CompiledTables& t_;
    bool loaded_ = false;
    std::vector<const TalvorEntity*> entities_;
    std::unordered_map<const TalvorEntityData*, uint32_t> dataIndex_;
    std::unordered_map<const TalvorProduct*, uint32_t> productIndex_;
    std::vector<EntityTouches> touches_;
    std::vector<OtherSeries> others_;
};

}  // namespace

// The tables are filled completely before the model takes ownership, and the model is handed out
// only as const.
std::shared_ptr<const CompiledModel> CompiledModel::compile(const TalvorEconomy& economy)
{
    auto tables = std::make_unique<CompiledTables>();
    Compiler(economy, *tables).compile();
    return std::shared_ptr<const CompiledModel>(new CompiledModel(std::move(tables)));
}

CompiledModel::CompiledModel(std::unique_ptr<CompiledTables> tables) : tables_(std::move(tables)) {}
CompiledModel::~CompiledModel() = default;

// Governments, producers and consumers together, as add() appended them.
std::size_t CompiledModel::entityCount() const
{
    return tables_->entities.size();
}
