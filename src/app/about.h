// SPDX-License-Identifier: GPL-3.0-or-later
// The About window's texts and links. The product's web address, the payment service's address
// and the payment account are remembered settings (application Tarnwick108, section About,
// keys "WebAddress", "PaymentAddress", "PaymentAccount") with defaults of our own.
#pragma once
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/product_address.h"

namespace tw {

inline constexpr const char *kDefaultPaymentAddress = "https://payments.example";
inline constexpr const char *kDefaultPaymentAccount = "donate@tarnwick.example";

std::string AboutWebAddress(Platform &platform);
// The shown link text: the address without its scheme, one blank between every two characters.
std::string AboutWebAddressCaption(Platform &platform);
// payment address + "/cgi-bin/webscr?cmd=_xclick&business=" + account + "&item_name=Tarnwick Donation"
std::string AboutDonationAddress(Platform &platform);

// A text with one blank between every two characters ("abc" -> "a b c").
std::string SpacedOut(const std::string &text);

// Captions of the About window's labels, by control name, in order.
struct AboutLabel {
    const char *name;
    const char *caption;
};
std::vector<AboutLabel> AboutToolLabels();

} // namespace tw
