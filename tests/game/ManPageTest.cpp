// The manual page against the key-script reader: every token the reader accepts is named in
// bold in the page's KEY SCRIPTS section, so that a token added to the one is not forgotten
// in the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hosts/headless/KeyScript.h"

namespace korvane::testing {
namespace {

// A run of text in one font of the page: 'B' bold, 'I' italic, 'R' roman.
struct Span {
    std::string text;
    char font;
};

// Just enough of roff for this page: the font macros, the font escapes, and the escapes
// that stand for characters.
class RoffText {
  public:
    void line(std::string_view text) {
        if (text.empty()) return;
        if (text[0] != '.') {
            words(text, 'R');
            add(" ", 'R');  // a line end is a blank
            return;
        }
        const std::size_t end = text.find(' ');
        const std::string_view macro = text.substr(1, end == std::string_view::npos ? end : end - 1);
        const std::vector<std::string> args = arguments(end == std::string_view::npos ? "" : text.substr(end + 1));
        if (macro == "B" || macro == "I" || macro == "R") {
            for (std::size_t i = 0; i < args.size(); ++i)
                words((i ? " " : "") + args[i], macro[0]);
        } else if (macro.size() == 2 && std::string_view("BIR").find(macro[0]) != std::string_view::npos &&
                   std::string_view("BIR").find(macro[1]) != std::string_view::npos) {
            for (std::size_t i = 0; i < args.size(); ++i)
                words(args[i], macro[i % 2]);
        } else {
            for (const std::string& arg : args)  // a .TP's or .SH's text, and the rest
                words(arg + " ", 'R');
        }
        add(" ", 'R');
    }
    const std::vector<Span>& spans() const { return spans_; }

  private:
    static std::vector<std::string> arguments(std::string_view text) {
        std::vector<std::string> args;
        std::size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && text[i] == ' ')
                ++i;
            if (i == text.size()) break;
            std::string arg;
            if (text[i] == '"') {
                for (++i; i < text.size() && text[i] != '"'; ++i)
                    arg.push_back(text[i]);
                ++i;
            } else {
                for (; i < text.size() && text[i] != ' '; ++i)
                    arg.push_back(text[i]);
            }
            args.push_back(arg);
        }
        return args;
    }
    void add(std::string_view text, char font) {
        if (text.empty()) return;
        if (!spans_.empty() && spans_.back().font == font) {
            spans_.back().text += text;
        } else {
            spans_.push_back({std::string(text), font});
        }
    }
    void words(std::string_view text, char font) {
        char previous = font;
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\\' || i + 1 == text.size()) {
                out.push_back(text[i]);
                continue;
            }
            const char e = text[++i];
            if (e == 'f' && i + 1 < text.size()) {
                add(out, font);
                out.clear();
                const char next = text[++i];
                const char now = next == 'P' ? previous : next;
                previous = font;
                font = now;
            } else if (e == '(' && i + 2 < text.size()) {
                out += text.substr(i + 1, 2) == "dq" ? "\"" : "?";
                i += 2;
            } else if (e == 'e') {
                out.push_back('\\');
            } else if (e == '-' || e == ' ') {
                out.push_back(e == '-' ? '-' : ' ');
            }  // \& and \| are nothing
        }
        add(out, font);
    }
    std::vector<Span> spans_;
};

// The spans of one section, from its .SH line to the next.
std::vector<Span> section(const std::string& page, std::string_view name) {
    std::istringstream in(page);
    RoffText text;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".SH", 0) == 0) inside = line.find(name) != std::string::npos;
        if (inside) text.line(line);
    }
    return text.spans();
}

std::string manPage() {
    std::ifstream in(KORVANE_MAN_PAGE);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The bold words of a section, and the ranges it writes as a bold word, "to", a bold word
// (F1 to F10).
struct BoldWords {
    explicit BoldWords(const std::vector<Span>& spans) {
        for (std::size_t i = 0; i < spans.size(); ++i) {
            if (spans[i].font != 'B') continue;
            for (const std::string& word : wordsOf(spans[i].text))
                words.push_back(word);
            if (i + 2 < spans.size() && wordsOf(spans[i + 1].text) == std::vector<std::string>{"to"} &&
                spans[i + 2].font == 'B' && !wordsOf(spans[i].text).empty() && !wordsOf(spans[i + 2].text).empty())
                ranges.push_back({wordsOf(spans[i].text).back(), wordsOf(spans[i + 2].text).front()});
        }
    }
    bool has(std::string_view word) const { return std::find(words.begin(), words.end(), word) != words.end(); }
    std::vector<std::string> words;
    std::vector<std::pair<std::string, std::string>> ranges;
};

// A named key, in bold, or inside a bold range of the reader's table of names.
bool namesKey(const BoldWords& bold, std::string_view name) {
    if (bold.has(name)) return true;
    const auto& table = keynames::NamedKeys;
    const auto at = [&](std::string_view n) {
        return std::find_if(table.begin(), table.end(), [&](const auto& k) { return k.name == n; }) - table.begin();
    };
    for (const auto& [from, to] : bold.ranges) {
        const auto first = at(from), last = at(to), here = at(name);
        if (first < last && last < static_cast<long>(table.size()) && first <= here && here <= last) return true;
    }
    return false;
}

// The reader's tokens that are not names of keys, each with a script that uses it.
struct TokenCase {
    const char* token;
    const char* script;
};
constexpr TokenCase otherTokens[] = {
    {"#", "# a comment"},      {"\"", "\"text\""},   {"{", "{ Enter Esc }"}, {"}", "{ Enter Esc }"},
    {"click", "click 145 87"}, {"wait", "wait 1.5"}, {"shot", "shot a.png"},
};

TEST(ManPage, NamesEveryTokenTheKeyScriptReaderAccepts) {
    const std::string page = manPage();
    ASSERT_FALSE(page.empty()) << "cannot read " << KORVANE_MAN_PAGE;
    const std::vector<Span> spans = section(page, "KEY SCRIPTS");
    const BoldWords bold(spans);
    ASSERT_FALSE(bold.words.empty()) << "no KEY SCRIPTS section in bold";

    for (const keynames::NamedKey& key : keynames::NamedKeys) {
        ASSERT_NO_THROW(parseKeyScript(key.name)) << key.name;
        EXPECT_TRUE(namesKey(bold, key.name)) << "the key " << key.name << " is not in the manual page";
    }
    for (const TokenCase& c : otherTokens) {
        ASSERT_NO_THROW(parseKeyScript(c.script)) << c.script;
        EXPECT_TRUE(bold.has(c.token)) << "the token " << c.token << " is not in the manual page";
    }
    // A single character is a key of its own; the page says so in words.
    ASSERT_NO_THROW(parseKeyScript("x"));
    std::string text;
    for (const Span& span : spans)
        text += span.text;
    EXPECT_NE(text.find("A single character stands for itself"), std::string::npos);
}

// The check reads what the page shows, not its markup: a name only in roman, or a range
// that is not in bold, is not counted.
TEST(ManPage, TheCheckCountsOnlyBoldNamesAndBoldRanges) {
    RoffText text;
    for (const char* line : {".BR Enter ,", "Esc,", ".BR F1 \" to \" F10 ,", "F2 to F3", ".BI click \" x y\"",
                             "\\fBshot\\fR file", ".B \\(dq"})
        text.line(line);
    const BoldWords bold(text.spans());
    EXPECT_TRUE(namesKey(bold, "Enter"));
    EXPECT_FALSE(namesKey(bold, "Esc"));
    EXPECT_TRUE(namesKey(bold, "F5"));
    EXPECT_FALSE(namesKey(bold, "Ctrl+C"));
    EXPECT_TRUE(bold.has("click"));
    EXPECT_FALSE(bold.has("x"));
    EXPECT_TRUE(bold.has("shot"));
    EXPECT_FALSE(bold.has("file"));
    EXPECT_TRUE(bold.has("\""));
}

}  // namespace
}  // namespace korvane::testing
