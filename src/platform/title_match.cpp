// SPDX-License-Identifier: GPL-3.0-or-later
// The wildcard match used by the window search.
//
//   *        any run of characters (also none)
//   ?        any one character
//   #        any one digit 0-9
//   [abc]    one character of the list; [a-z] a range; [!abc] one character not in the list
//   []       matches nothing (a zero-length piece)
//   other    the character itself
//
// Pattern and title are compared in upper case. A pattern that ends in '*' ignores the blanks
// around the title. A malformed pattern (an unclosed '[' or a descending range) matches nothing.
#include "platform/platform.h"

#include <QString>
#include <optional>
#include <vector>

namespace tw {

namespace {

struct Token {
    enum Kind { Any, One, Digit, Set, Literal, Empty } kind = Literal;
    QChar ch;                                    // Literal
    bool negated = false;                        // Set
    std::vector<std::pair<QChar, QChar>> ranges; // Set: inclusive ranges (single chars as c-c)

    bool matches(QChar c) const
    {
        switch (kind) {
        case One:
            return true;
        case Digit:
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        case Literal:
            return c == ch;
        case Set: {
            bool in = false;
            for (const auto &[lo, hi] : ranges)
                if (c >= lo && c <= hi) {
                    in = true;
                    break;
                }
            return in != negated;
        }
        default:
            return false;
        }
    }
};

Token token(Token::Kind kind, QChar ch = {})
{
    Token t;
    t.kind = kind;
    t.ch = ch;
    return t;
}

std::optional<std::vector<Token>> parse(const QString &p)
{
    std::vector<Token> out;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        if (c == QLatin1Char('*')) {
            out.push_back(token(Token::Any));
        } else if (c == QLatin1Char('?')) {
            out.push_back(token(Token::One));
        } else if (c == QLatin1Char('#')) {
            out.push_back(token(Token::Digit));
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = p.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0)
                return std::nullopt;
            QString body = p.mid(i + 1, close - i - 1);
            i = close;
            if (body.isEmpty()) {
                out.push_back(token(Token::Empty));
                continue;
            }
            Token t = token(Token::Set);
            qsizetype k = 0;
            if (body[0] == QLatin1Char('!')) {
                t.negated = true;
                k = 1;
            }
            while (k < body.size()) {
                // "a-z" is a range; a '-' first or last in the list is the character itself.
                if (k + 2 < body.size() && body[k + 1] == QLatin1Char('-')) {
                    if (body[k] > body[k + 2])
                        return std::nullopt;
                    t.ranges.emplace_back(body[k], body[k + 2]);
                    k += 3;
                } else {
                    t.ranges.emplace_back(body[k], body[k]);
                    ++k;
                }
            }
            out.push_back(std::move(t));
        } else {
            out.push_back(token(Token::Literal, c));
        }
    }
    return out;
}

} // namespace

bool matchTitlePattern(const std::string &pattern, const std::string &title)
{
    const QString pat = QString::fromUtf8(pattern).toUpper();
    QString text = QString::fromUtf8(title).toUpper();
    if (!pat.isEmpty() && pat.back() == QLatin1Char('*')) {
        // Blanks only, the way the title's surrounding spaces are dropped.
        qsizetype b = 0, e = text.size();
        while (b < e && text[b] == QLatin1Char(' '))
            ++b;
        while (e > b && text[e - 1] == QLatin1Char(' '))
            --e;
        text = text.mid(b, e - b);
    }
    const auto tokens = parse(pat);
    if (!tokens)
        return false;

    // reach[j]: the first i tokens can consume exactly the first j characters.
    const qsizetype n = text.size();
    std::vector<char> reach(n + 1, 0), next(n + 1, 0);
    reach[0] = 1;
    for (const Token &t : *tokens) {
        std::fill(next.begin(), next.end(), 0);
        if (t.kind == Token::Any) {
            char any = 0;
            for (qsizetype j = 0; j <= n; ++j) {
                any |= reach[j];
                next[j] = any;
            }
        } else if (t.kind == Token::Empty) {
            next = reach;
        } else {
            for (qsizetype j = 0; j < n; ++j)
                if (reach[j] && t.matches(text[j]))
                    next[j + 1] = 1;
        }
        reach.swap(next);
    }
    return reach[n] != 0;
}

} // namespace tw
