/*
 * Links each producer's products to their maker, their wage link and their input products. It then
 * checks that buying along those inputs stays bounded. resolveProduct sets the pointers, and
 * InputGraph walks them depth first: it cuts each input that closes a cycle and records, for each
 * product, the purchases one purchase sets off and its deepest input chain. checkPurchasesPerRun
 * adds those counts over every consumer product link. Each check throws ModelError when a
 * ReaderLimits bound is passed.
 */
#include "ProductResolution.h"

#include "ModelError.h"
#include "ModelSizeCheck.h"
#include "ReaderLimits.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

void resolveProduct(const EntityIndex& index, TalvorProduct& product, LoadObserver* observer)
{
    TalvorEntity* maker = index.producer(product.Government, product.Producer);
    if (maker == nullptr) {
        if (observer != nullptr) {
            observer->linkNotFound(product.Name + " " + product.Government + " " + product.Producer);
        }
        return;
    }
    // The loop does not stop at the first match, so the last link with that name wins. With no
    // match, WageLink keeps its earlier value.
    for (std::size_t l = 0; l < maker->Links.size(); ++l) {
        if (maker->Links[l].Name == product.LinkName) {
            product.WageLink = l;
        }
    }
    // An input not found among the maker's products keeps whatever Product pointer it already had.
    for (auto& [name, input] : product.SecondaryProducts) {
        auto found = maker->Data.Products.find(input.ProductName);
        if (found != maker->Data.Products.end()) {
            input.Product = &found->second;
        }
    }
}

// Walks the inputs depth first without recursion, so that a long chain in a file cannot
// exhaust the stack here; cycles are cut where they close, and each product's fan-out
// is worked out once its inputs are done.
class InputGraph {
public:
    // Every product becomes a root, in registry and then name order. holders_ remembers each
    // product's producer so that messages can name it.
    InputGraph(TalvorEconomy& economy, LoadObserver* observer) : observer_(observer)
    {
        for (auto& [govName, producers] : economy.producers) {
            for (auto& [name, producer] : producers) {
                for (auto& [productName, product] : producer.Data.Products) {
                    holders_[&product] = &producer;
                    roots_.push_back(&product);
                }
            }
        }
    }

    void check()
    {
        for (TalvorProduct* root : roots_) {
            // A root already reached as an input of an earlier root is Done and is not walked
            // again.
            if (nodes_[root].state == State::New) {
                walkFrom(root);
            }
        }
    }

    // The purchases one purchase of the product sets off, itself included; a product
    // outside every producer has no resolved inputs.
    long long purchasesOf(const TalvorProduct& product) const
    {
        auto found = nodes_.find(&product);
        return found == nodes_.end() ? 1 : found->second.purchases;
    }

private:
    enum class State { New, Open, Done };
    struct Node {
        State state = State::New;
        long long purchases = 1;  // this purchase and every one it sets off
        int depth = 0;            // longest chain of inputs below
    };
    struct Frame {
        TalvorProduct* product;
        std::map<std::string, TalvorSecondaryProduct>::iterator next;
    };

    // frame is fetched again on each pass because open may grow the stack and move its frames.
    void walkFrom(TalvorProduct* root)
    {
        std::vector<Frame> stack;
        open(stack, root);
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next == frame.product->SecondaryProducts.end()) {
                finish(frame.product);
                stack.pop_back();
                continue;
            }
            // The iterator is advanced before descending, so that after the child is finished this
            // frame resumes at its next input.
            TalvorSecondaryProduct& input = (frame.next++)->second;
            TalvorProduct* owner = frame.product;
            if (input.Product == nullptr) {
                continue;
            }
            Node& child = nodes_[input.Product];
            // An Open child is still on the stack, so this input leads back into the current chain
            // and closes a cycle. A Done child needs nothing here, because finish reads its count
            // later.
            if (child.state == State::Open) {
                cut(*owner, input);
            } else if (child.state == State::New) {
                open(stack, input.Product);
            }
        }
    }

    void open(std::vector<Frame>& stack, TalvorProduct* product)
    {
        nodes_[product].state = State::Open;
        stack.push_back({product, product->SecondaryProducts.begin()});
    }

    void cut(const TalvorProduct& owner, TalvorSecondaryProduct& input)
    {
        std::string target = input.Product->Name;
        // Clearing the pointer both breaks the cycle for the walk and leaves the input unresolved
        // for the model.
        input.Product = nullptr;
        if (observer_ != nullptr) {
            observer_->linkNotFound(holderName(owner) + " " + owner.Name + " " + input.Name
                                    + ": input cycle back to " + target + " cut");
        }
    }

    // Runs only after every resolved input is Done. Example: A with inputs B and C, each having
    // input D, gives D = 1, B = C = 2 and A = 5, because D is counted once per path. Depth is 0
    // for a product with no inputs and one more than its deepest input otherwise.
    void finish(TalvorProduct* product)
    {
        Node result;
        for (auto& [name, input] : product->SecondaryProducts) {
            if (input.Product == nullptr) {
                continue;
            }
            const Node& child = nodes_[input.Product];
            // Capping the sum at one past the limit keeps it from overflowing, while a sum over
            // the limit still fails the check below.
            result.purchases = std::min(result.purchases + child.purchases,
                                        ReaderLimits::MaxPurchasesPerPurchase + 1);
            result.depth = std::max(result.depth, child.depth + 1);
        }
        if (result.purchases > ReaderLimits::MaxPurchasesPerPurchase) {
            throw ModelError("product \"" + product->Name + "\" of " + holderName(*product)
                             + ": one purchase would set off more than "
                             + std::to_string(ReaderLimits::MaxPurchasesPerPurchase)
                             + " purchases through its inputs");
        }
        if (result.depth > ReaderLimits::MaxInputDepth) {
            throw ModelError("product \"" + product->Name + "\" of " + holderName(*product)
                             + ": its chain of inputs is more than "
                             + std::to_string(ReaderLimits::MaxInputDepth) + " deep");
        }
        result.state = State::Done;
        // Replaces the Open state with Done together with the counts.
        nodes_[product] = result;
    }

    std::string holderName(const TalvorProduct& product) const
    {
        auto found = holders_.find(&product);
        return found == holders_.end() ? std::string() : found->second->Name;
    }

    LoadObserver* observer_;
    std::vector<TalvorProduct*> roots_;
    std::unordered_map<const TalvorProduct*, const TalvorEntity*> holders_;
    std::unordered_map<const TalvorProduct*, Node> nodes_;
};

void checkPurchasesPerRun(TalvorEconomy& economy, const InputGraph& graph)
{
    int64_t periods = periodsFor(economy.Timescale, economy.DataYears, economy.PeriodCount);
    long long perPeriod = 0;
    for (auto& [govName, consumers] : economy.consumers) {
        for (auto& [name, consumer] : consumers) {
            for (const TalvorEntityLink& link : consumer.Links) {
                if (link.TypeCode != LinkType::Products || link.Target == nullptr) {
                    continue;
                }
                // A link whose product name is not among its target's products adds nothing.
                auto product = link.Target->Products.find(link.ProductName);
                if (product != link.Target->Products.end()) {
                    // Each term is at most MaxPurchasesPerPurchase; the sum stops at the limit.
                    perPeriod = std::min(perPeriod + graph.purchasesOf(product->second),
                                         ReaderLimits::MaxPurchasesPerRun + 1);
                }
            }
        }
    }
    // With one period or fewer, this check never throws.
    if (periods > 1 && perPeriod > ReaderLimits::MaxPurchasesPerRun / (periods - 1)) {
        throw ModelError("the run would make more than " + std::to_string(ReaderLimits::MaxPurchasesPerRun)
                         + " purchases (" + std::to_string(perPeriod) + " per period, counting inputs, over "
                         + std::to_string(periods) + " periods); use fewer years, product links or inputs");
    }
}

}  // namespace

// The order is required: the walk follows the Product pointers that resolution sets, and the
// per-run check reads the counts that the walk leaves.
void resolveProducts(TalvorEconomy& economy, const EntityIndex& index, LoadObserver* observer)
{
    for (auto& [govName, producers] : economy.producers) {
        for (auto& [name, producer] : producers) {
            for (auto& [productName, product] : producer.Data.Products) {
                resolveProduct(index, product, observer);
            }
        }
    }
    InputGraph graph(economy, observer);
    graph.check();
    checkPurchasesPerRun(economy, graph);
}
