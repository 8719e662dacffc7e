// Tokenizer: both word modes, comments, quotes, the data splitter and the
// refusal of lines that do not fit the caller's arrays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "frontend/token.h"

namespace {

// Tokenizes a copy of text in the chosen mode and returns the words. The mode is shared state that
// outlives the call, so it is put back to space mode before returning.
std::vector<std::string> split(const std::string &text, bool normal) {
    if (normal) token_norm();
    else token_space();
    std::string line = text;
    char *tk[TOKEN_MAXTK];
    char buf[TOKEN_BUFSIZE];
    int ntk = -1;
    token(line.data(), tk, &ntk, buf);
    token_space();
    // Words sit in tk[1] to tk[ntk], so slot 0 is skipped and ntk 0 gives an empty vector. The
    // strings are copies and outlive the local arrays.
    return std::vector<std::string>(tk + 1, tk + 1 + ntk);
}

using words = std::vector<std::string>;

struct tok_case {
    const char *line;
    bool normal;
    words want;
};

// The mode decides where a word ends: sin(a)+1 is one word in space mode and six in normal mode,
// where 1e-5 also breaks at the minus. Only ASCII letters outside quotes are upper-cased; bytes
// above 127 pass through unchanged.
TEST(Token, SplitsWordsInBothModes) {
    const tok_case cases[] = {
        {"amove 2 3", false, {"AMOVE", "2", "3"}},
        {"text \"Hello World\"", false, {"TEXT", "\"Hello World\""}},
        {"x = sin(a)+1 ! note", false, {"X", "=", "SIN(A)+1"}},
        {"\t box\t2   1 \n", false, {"BOX", "2", "1"}},
        {"set \"a!b\" x!y", false, {"SET", "\"a!b\"", "X"}},
        {"text \"open quote to end", false, {"TEXT", "\"open quote to end"}},
        {"@name", false, {"@NAME"}},
        {"caf\xe9 \xff", false, {"CAF\xe9", "\xff"}},
        {"text Z\xc3\xbcrich \xce\xb1\xe2\x89\xa4\xce\xb2", false, {"TEXT", "Z\xc3\xbcRICH", "\xce\xb1\xe2\x89\xa4\xce\xb2"}},
        {"sin(a)+1", true, {"SIN", "(", "A", ")", "+", "1"}},
        {"a<=b", true, {"A", "<", "=", "B"}},
        {"1e-5", true, {"1E", "-", "5"}},
        {"\"x y\"+s$", true, {"\"x y\"", "+", "S$"}},
        {"@name", true, {"@", "NAME"}},
        {"a!b", true, {"A"}},
        {"caf\xe9+1", true, {"CAF\xe9", "+", "1"}},
        {"\xc2\xb5m-\xce\xb1", true, {"\xc2\xb5M", "-", "\xce\xb1"}},
        {"a\"b+c\"d+e", true, {"A\"b+c\"D", "+", "E"}},   // a quoted part inside a word
        {"x=\"open+end", true, {"X", "=", "\"open+end"}},
        {"((a", true, {"(", "(", "A"}},
    };
    for (const tok_case &c : cases) EXPECT_EQ(split(c.line, c.normal), c.want) << c.line;
}

TEST(Token, EmptyBlankAndCommentLinesHaveNoWords) {
    for (const char *l : {"", "   \t ", "! only a comment", "  ! indented comment", "\n"}) {
        EXPECT_TRUE(split(l, false).empty()) << l;
        EXPECT_TRUE(split(l, true).empty()) << l;
    }
}

// The returned pointer is inclusive, so a word's length is end - start + 1. Starting on the blank
// at s + 4 gives s + 3, which makes the length 0.
TEST(Token, FindTermGivesLastCharacterOfWord) {
    token_norm();
    char s[] = "abc+ (";
    EXPECT_EQ(find_term(s), s + 2);      // word ABC
    EXPECT_EQ(find_term(s + 3), s + 3);  // '+' alone
    EXPECT_EQ(find_term(s + 4), s + 3);  // a blank: empty word
    token_space();
    EXPECT_EQ(find_term(s), s + 3);  // ABC+ is one word in space mode
    // Neither the blank inside the quotes nor the closing quote ends the word; it runs on to the c
    // at index 5.
    char q[] = "\"a b\"c d";
    EXPECT_EQ(find_term(q), q + 5);
    char blanks[] = " \t x";
    EXPECT_EQ(find_non_space(blanks), blanks + 3);
}

TEST(Token, RefusesMoreThan280Words) {
    std::string line;
    for (int i = 0; i < 300; i++) line += "a ";
    token_space();
    char *tk[TOKEN_MAXTK];
    // Twice the usual size, so that the word limit is met and not the end of the buffer.
    char buf[TOKEN_BUFSIZE * 2];
    int ntk = 0;
    testing::internal::CaptureStdout();
    int r = token_n(line.data(), tk, &ntk, buf, TOKEN_MAXTK, sizeof buf);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, 1);
    // The words read before the refusal stay counted.
    EXPECT_EQ(ntk, 280);
    EXPECT_NE(out.find("Subscript out of range in tokenizer (use shorter lines) "), std::string::npos);
}

TEST(Token, NeverWritesPastTheCallersArrays) {
    // A long unbroken word and many words, into small arrays: the sanitizer
    // build catches any write outside them.
    token_norm();
    std::string word(400, 'x');
    char *tk[4];
    char buf[16];
    // With four slots and slot 0 unused, at most three words fit. The 400-character word does not
    // fit in 16 bytes and is not counted, so ntk stays 0.
    int ntk = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(token_n(word.data(), tk, &ntk, buf, 4, sizeof buf), 1);
    EXPECT_EQ(ntk, 0);
    std::string many = "a+b+c+d+e";
    EXPECT_EQ(token_n(many.data(), tk, &ntk, buf, 4, sizeof buf), 1);
    EXPECT_EQ(ntk, 3);
    std::string data = "1 2 3 4 5 6";
    token_data_n(data.data(), tk, &ntk, buf, 4, sizeof buf);
    EXPECT_EQ(ntk, 3);
    // Ends the capture and throws the messages away; without it the next capture would fail.
    testing::internal::GetCapturedStdout();
    token_space();
}

// Blanks, tabs, commas, = and line ends separate fields, and a run of them gives no empty field.
// The characters !, ; and a double quote end the line, so the 7 after "label" is not read.
TEST(Token, DataLinesSplitIntoUpperCasedFields) {
    struct {
        const char *line;
        words want;
    } cases[] = {
        {"1.5, 2e3\t3=x\r\n", {"1.5", "2E3", "3", "X"}},
        {"1 2 ! comment 3", {"1", "2"}},
        {"4 ;5", {"4"}},
        {"6 \"label\" 7", {"6"}},
        {",,, \f", {}},
    };
    for (auto &c : cases) {
        std::string line = c.line;
        char *tk[TOKEN_MAXTK];
        char buf[TOKEN_BUFSIZE];
        int ntk = -1;
        token_data(line.data(), tk, &ntk, buf);
        EXPECT_EQ(words(tk + 1, tk + 1 + ntk), c.want) << c.line;
    }
}

}  // namespace
