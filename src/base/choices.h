// SPDX-License-Identifier: GPL-3.0-or-later
// A fixed list of choices: each typed value with the text the window's list shows for it. One
// table serves both ways: a text read from the window or an option becomes the value, and the
// value gives its text back (for the files that record it and for messages).
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tw {

template <class E> using ChoiceList = std::vector<std::pair<E, const char *>>;

// The value whose text equals `text` exactly; none for any other text.
template <class E> std::optional<E> ChoiceOf(const ChoiceList<E> &list, const std::string &text)
{
    for (const auto &[value, name] : list)
        if (text == name)
            return value;
    return std::nullopt;
}

// The text of a value ("" for a value the list does not hold).
template <class E> std::string TextOf(const ChoiceList<E> &list, E value)
{
    for (const auto &[v, name] : list)
        if (v == value)
            return name;
    return {};
}

// "a, b or c": the texts of a list, for a message that names the choices.
std::string ChoicesText(const std::vector<std::string> &texts);

template <class E> std::string ChoicesText(const ChoiceList<E> &list)
{
    std::vector<std::string> texts;
    for (const auto &entry : list)
        texts.emplace_back(entry.second);
    return ChoicesText(texts);
}

} // namespace tw
