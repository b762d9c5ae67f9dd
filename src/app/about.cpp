// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/about.h"

namespace tw {

namespace {
// Settings are read with "" as the default, so a missing key and a key saved empty both give the
// built-in fallback, never an empty text.
constexpr const char *kApp = "Tarnwick108";
constexpr const char *kSection = "About";

std::string setting(Platform &p, const char *key, const char *fallback)
{
    std::string v = p.getSetting(kApp, kSection, key, "");
    return v.empty() ? fallback : v;
}
} // namespace

std::string AboutWebAddress(Platform &platform)
{
    return ProductWebAddress(platform);
}

std::string AboutWebAddressCaption(Platform &platform)
{
    std::string a = AboutWebAddress(platform);
    // Only a leading scheme is stripped (rfind at position 0 matches at the start only), and at
    // most one; an address with neither scheme is spaced out whole.
    for (const char *scheme : {"https://", "http://"}) {
        const std::string s = scheme;
        if (a.rfind(s, 0) == 0) {
            a = a.substr(s.size());
            break;
        }
    }
    return SpacedOut(a);
}

std::string AboutDonationAddress(Platform &platform)
{
    std::string base = setting(platform, "PaymentAddress", kDefaultPaymentAddress);
    // Trailing slashes are removed so the appended path starts with exactly one '/', whether the
    // stored address ends in none, one or several.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base +
           "/cgi-bin/webscr?cmd=_xclick&business=" + setting(platform, "PaymentAccount", kDefaultPaymentAccount) +
           "&item_name=Tarnwick Donation";
}

std::string SpacedOut(const std::string &text)
{
    std::string out;
    // A blank goes between characters only: "ab" gives "a b", n characters give 2n-1, and an empty
    // text stays empty.
    for (size_t i = 0; i < text.size(); ++i) {
        if (i)
            out += ' ';
        out += text[i];
    }
    return out;
}

std::vector<AboutLabel> AboutToolLabels()
{
    return {
        {"Label1", "Tarnwick v1.15a"},   {"Label3", "Tarnwick v1.15a uses the following programs;"},
        {"Label4", "vStrip v0.8f"},      {"Label6", "DVD2AVI v1.76 - Command-line v1.05"},
        {"Label7", "BeSweet v1.4"},      {"Label8", "TMPGEnc v2.510.49.157-Free"},
        {"Label9", "VCDImager v0.7.12"}, {"Label10", "ChapterXtractor v0.962"},
    };
}

} // namespace tw
