#include "ModelFileScan.h"

#include "ReaderLimits.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// What the XML library allocates for each node and attribute of its tree (its pools'
// item sizes, measured on the library in use); the names and values stay in its copy of
// the text.
constexpr int64_t ElementBytes = 120;
constexpr int64_t TextBytes = 112;
constexpr int64_t OtherNodeBytes = 104;
constexpr int64_t AttributeBytes = 80;

std::string lineText(int64_t line)
{
    return "line " + std::to_string(line) + ": ";
}

// A byte-order mark, or the zero bytes that ASCII markup has in a wider encoding.
const char* wideEncoding(std::string_view bytes)
{
    auto startsWith = [&](std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; };
    using namespace std::string_view_literals;
    if (startsWith("\xFF\xFE\0\0"sv) || startsWith("\0\0\xFE\xFF"sv) || startsWith("<\0\0\0"sv)
        || startsWith("\0\0\0<"sv)) {
        return "UTF-32";
    }
    if (startsWith("\xFF\xFE"sv) || startsWith("\xFE\xFF"sv) || startsWith("<\0"sv) || startsWith("\0<"sv)) {
        return "UTF-16";
    }
    return nullptr;
}

// The bytes of a start tag, outside its quoted values, that the scan acts on.
constexpr auto inTagSpecial = [] {
    std::array<bool, 256> special{};
    for (unsigned char c : {'>', '"', '\'', '=', '\n', '\0'}) {
        special[c] = true;
    }
    return special;
}();

class Scanner {
public:
    Scanner(std::string_view bytes, ModelFileShape& shape)
        : begin_(bytes.data()), p_(bytes.data()), end_(bytes.data() + bytes.size()), shape_(shape),
          limit_(ReaderLimits::MaxTreeBytesPerFileByte * static_cast<int64_t>(bytes.size())
                 + ReaderLimits::MinTreeBudgetBytes)
    {
    }

    std::optional<std::string> run()
    {
        while (p_ != end_) {
            if (*p_ != '<') {
                if (auto refusal = text()) {
                    return refusal;
                }
                continue;
            }
            if (auto refusal = markup()) {
                return refusal;
            }
        }
        if (doubtful_) {
            shape_.rootEntities.clear();
        }
        return std::nullopt;
    }

private:
    // Moves to the first `stop` at or after the position, or to the end, counting line
    // ends on the way; false, and on the byte, at a NUL before it. Most of a model file is
    // numbers between tags or quotes, which the library calls cross in wide steps.
    bool advanceTo(char stop)
    {
        const auto* found = static_cast<const char*>(std::memchr(p_, stop, static_cast<std::size_t>(end_ - p_)));
        const char* limit = found != nullptr ? found : end_;
        const auto* nul = static_cast<const char*>(std::memchr(p_, '\0', static_cast<std::size_t>(limit - p_)));
        const char* last = nul != nullptr ? nul : limit;
        for (const char* lineEnd = p_;
             (lineEnd = static_cast<const char*>(std::memchr(lineEnd, '\n', static_cast<std::size_t>(last - lineEnd))))
             != nullptr;
             ++lineEnd) {
            ++line_;
        }
        p_ = last;
        return nul == nullptr;
    }

    // Counts a line end; false for NUL, which would end the library's text early and the
    // rest of the file would silently be lost.
    bool pass(char c)
    {
        if (c == '\n') {
            ++line_;
            return true;
        }
        return c != '\0';
    }

    std::string nulRefusal() const
    {
        return lineText(line_) + "the file holds a NUL byte, which a model file cannot hold";
    }

    bool startsWith(const char* prefix) const
    {
        const std::size_t length = std::strlen(prefix);
        return static_cast<std::size_t>(end_ - p_) >= length && std::memcmp(p_, prefix, length) == 0;
    }

    std::optional<std::string> skipPast(const char* terminator)
    {
        while (p_ != end_ && !(*p_ == *terminator && startsWith(terminator))) {
            if (!pass(*p_)) {
                return nulRefusal();
            }
            ++p_;
        }
        p_ = p_ == end_ ? end_ : p_ + std::strlen(terminator);
        return std::nullopt;
    }

    // Character data up to the next markup: a text node when it is more than blanks.
    std::optional<std::string> text()
    {
        const char* start = p_;
        if (!advanceTo('<')) {
            return nulRefusal();
        }
        const bool blank = std::all_of(start, p_, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
        if (!blank) {
            ++texts_;
            shape_.parseBytes += TextBytes;
        }
        return budget();
    }

    std::optional<std::string> markup()
    {
        if (end_ - p_ >= 2 && (p_[1] == '!' || p_[1] == '?' || p_[1] == '/')) {
            return otherMarkup();
        }
        return startTag();
    }

    std::optional<std::string> otherMarkup()
    {
        if (startsWith("<!--")) {
            ++shape_.others;
            shape_.parseBytes += OtherNodeBytes;
            // The library looks for the end after the "<!--"; this scan, from the "<".
            doubtful_ = doubtful_ || startsWith("<!-->") || startsWith("<!--->");
            return skipPast("-->");
        }
        if (startsWith("<![CDATA[")) {
            ++texts_;
            shape_.parseBytes += TextBytes;
            return skipPast("]]>");
        }
        if (startsWith("<?")) {
            doubtful_ = doubtful_ || startsWith("<?>");
            ++shape_.others;
            shape_.parseBytes += OtherNodeBytes;
            return skipPast("?>");
        }
        if (startsWith("<!")) {
            ++shape_.others;
            shape_.parseBytes += OtherNodeBytes;
            return skipPast(">");
        }
        // The library reads an end tag as it reads a start tag: with attributes, whose
        // values may hold markup, or even as an element that "/>" closes.
        const char* tag = p_;
        auto refusal = skipPast(">");
        doubtful_ = doubtful_ || std::any_of(tag + 2, p_, [](char c) { return c == '/' || c == '"' || c == '\'' || c == '='; });
        closeElement();
        return refusal;
    }

    // An element's start tag has ended at p_, with `named` telling whether its name is
    // Entity, and `closed` whether the tag closes it too.
    void openElement(std::size_t start, int64_t line, bool named, bool closed)
    {
        if (depth_ == 1 && root_ == Root::Open && named) {
            entity_ = {start, 0, line, 0};
            if (closed) {
                endEntity();
            } else {
                inEntity_ = true;
            }
        }
        if (depth_ == 0 && root_ == Root::Ahead) {
            root_ = closed ? Root::Behind : Root::Open;
        }
        if (!closed) {
            shape_.depth = std::max(shape_.depth, ++depth_);
        }
    }

    void closeElement()
    {
        if (inEntity_ && depth_ == 2) {
            endEntity();
        }
        --depth_;
        if (depth_ == 0 && root_ == Root::Open) {
            root_ = Root::Behind;
        }
    }

    void endEntity()
    {
        entity_.size = static_cast<std::size_t>(p_ - begin_) - entity_.offset;
        entity_.lineEnds = line_ - entity_.line;
        shape_.rootEntities.push_back(entity_);
        inEntity_ = false;
    }

    std::optional<std::string> startTag()
    {
        const int64_t startLine = line_;
        if (++shape_.elements > ReaderLimits::MaxElements) {
            return lineText(startLine) + "the file has more than " + std::to_string(ReaderLimits::MaxElements)
                   + " elements, the most a model file may have";
        }
        shape_.parseBytes += ElementBytes;
        int64_t attributes = 0;
        const auto start = static_cast<std::size_t>(p_ - begin_);
        ++p_;
        const bool named = isEntityName();
        char last = '<';  // the byte before the tag's end, outside values
        while (p_ != end_) {
            const char* stretch = p_;
            while (p_ != end_ && !inTagSpecial[static_cast<unsigned char>(*p_)]) {
                ++p_;
            }
            if (p_ != stretch) {
                last = p_[-1];
            }
            if (p_ == end_ || *p_ == '>') {
                break;
            }
            const char c = *p_;
            if (c == '"' || c == '\'') {
                ++p_;
                // Values are short: a byte at a time costs less than the calls' set-up.
                while (p_ != end_ && *p_ != c) {
                    if (static_cast<unsigned char>(*p_) <= '\n' && !pass(*p_)) {
                        return nulRefusal();
                    }
                    ++p_;
                }
                if (p_ != end_) {
                    ++p_;
                }
                last = c;
                continue;
            }
            if (c == '=' && ++attributes > ReaderLimits::MaxAttributesPerElement) {
                return lineText(startLine) + "an element has more than "
                       + std::to_string(ReaderLimits::MaxAttributesPerElement)
                       + " attributes, the most a model file allows on one element";
            }
            if (!pass(c)) {
                return nulRefusal();
            }
            last = c;
            ++p_;
        }
        if (p_ != end_) {
            ++p_;
            openElement(start, startLine, named, last == '/');
        }
        shape_.attributes += attributes;
        shape_.parseBytes += attributes * AttributeBytes;
        return budget();
    }

    std::optional<std::string> budget() const
    {
        if (shape_.parseBytes <= limit_) {
            return std::nullopt;
        }
        return lineText(line_) + "the file's " + std::to_string(shape_.elements) + " elements and "
               + std::to_string(shape_.attributes) + " attributes so far would take more than "
               + std::to_string(limit_ / (1 << 20)) + " MB to parse, "
               + std::to_string(ReaderLimits::MaxTreeBytesPerFileByte)
               + " times the file; a model file needs far less for its size";
    }

    bool isEntityName() const
    {
        constexpr std::string_view name = "Entity";
        if (static_cast<std::size_t>(end_ - p_) <= name.size() || std::string_view(p_, name.size()) != name) {
            return false;
        }
        const char after = p_[name.size()];
        return after == ' ' || after == '\t' || after == '\r' || after == '\n' || after == '/' || after == '>';
    }

    enum class Root { Ahead, Open, Behind };

    const char* begin_;
    const char* p_;
    const char* end_;
    ModelFileShape& shape_;
    int64_t limit_;
    int64_t line_ = 1;
    int64_t texts_ = 0;
    int64_t depth_ = 0;
    Root root_ = Root::Ahead;
    // Markup this scan may split where the library does not: the entities it found may
    // not be the library's.
    bool doubtful_ = false;
    ModelFileSpan entity_;
    bool inEntity_ = false;  // within one of the root's Entity children
};

}  // namespace

std::optional<std::string> scanModelFile(std::string_view bytes, ModelFileShape& shape)
{
    shape = ModelFileShape{};
    if (const char* encoding = wideEncoding(bytes)) {
        return "the file is " + std::string(encoding) + "; save it as UTF-8";
    }
    return Scanner(bytes, shape).run();
}
