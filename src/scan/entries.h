// SPDX-License-Identifier: GPL-3.0-or-later
// The two texts through which the disc scan hands its findings on: the chain entry (one item of
// the Chain list) and the audio track entry (one item of Combo4), with their builders and the
// readers every other part of the program uses to take them apart.
//
//   chain entry:  VTS(01) PRG(1) 00:10:05.12 {605.12}
//   audio entry:  1. 0xBD 0x80 AC3 2ch 48kHz en
#pragma once
#include <optional>
#include <string>

namespace tw {

// The placeholder of the input boxes before a scan and after a failed one.
inline constexpr const char *kNoDvdVob = "No DVD/VOB";
// The placeholder of the audio list for a chain without a usable audio section.
inline constexpr const char *kNoAudio = "No Audio";

// --- numbers in the user's regional format ---------------------------------------------------------
// The decimal separator of the user's number settings ('.' or ',').
char DecimalSeparator();
// A decimal number written with either '.' or ',' as separator (blanks around it allowed);
// nullopt when the text is not a number.
std::optional<double> ParseNumber(const std::string &text);

// --- chain entry ------------------------------------------------------------------------------------
// The seconds field of a length "hh:mm:ss.ff": whole seconds without leading zeros, then ff/100
// as a decimal without its leading zero ("12" -> ".12", "50" -> ".5", "05" -> ".05", "00" ->
// nothing), written with DecimalSeparator().
std::string ChainSecondsField(const std::string &length);
// "VTS(" + two-digit title set + ") PRG(" + chain number + ") " + length + " {" + seconds + "}".
std::string MakeChainEntry(int titleSet, const std::string &chainNumber, const std::string &length);

// Readers (each trims the entry of blanks first). Title set: between the first "(" and the first
// ")"; chain number: between the last "(" and the last ")"; "" when the entry has no such pair.
std::string ChainTitleSet(const std::string &entry);
std::string ChainNumber(const std::string &entry);
// The seconds between the first "{" and the final character, rounded to 2 decimals (half to
// even); nullopt when the entry has no "{" or the text is not a number.
std::optional<double> ChainLengthSeconds(const std::string &entry);

// True when the Chain text means "no chain chosen": empty or the placeholder "No DVD/VOB".
bool IsNoChain(const std::string &chainText);

// --- audio track entry ------------------------------------------------------------------------------
// The description of a vStrip audio line: trimmed of blanks, without its first two characters
// ("  0:0xBD 0x80 AC3 2ch 48kHz en" -> "0xBD 0x80 AC3 2ch 48kHz en").
std::string AudioDescription(const std::string &vstripLine);
// The track number of a vStrip audio line: the character after the first "0x8" when the line
// holds one, else the line's third character; a digit d gives d + 1; otherwise the first
// character of the trimmed line taken as a digit, plus 1.
int AudioTrackNumber(const std::string &vstripLine);
// "<track>. <description>".
std::string MakeAudioEntry(int trackNumber, const std::string &vstripLine);
// Both of the above for one vStrip audio line.
std::string MakeAudioEntry(const std::string &vstripLine);

// Readers: the 4 characters from the last "0x" of the entry (the stream identifier, e.g.
// "0x82"); "" when it holds none.
std::string AudioStreamId(const std::string &entry);
bool AudioIsPrivateStream(const std::string &entry); // holds "0xBD"
bool AudioIsLpcm(const std::string &entry);          // holds "LPCM"
bool AudioIsMpeg(const std::string &entry);          // holds "MPEG"

// True when the Combo4 text means "no audio track chosen": empty, "No Audio" or "No DVD/VOB".
bool IsNoAudio(const std::string &audioText);

} // namespace tw
