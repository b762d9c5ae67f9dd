// SPDX-License-Identifier: GPL-3.0-or-later
// The names of a run's own files, each written once here. They all lie in the run's private work
// folder inside the output folder, so none of them can be a user's file or another run's. The
// tools' command lines have always spelled some of them in two letter cases ("Riped.d2v" written,
// "riped.d2v" read): the file is found without regard to case, so both spellings name one file.
#pragma once

namespace tw::work {

// The run's private work folder: <output folder>/.tarnwick-work-XXXXXX (mkdtemp).
inline constexpr const char *kWorkFolderPrefix = ".tarnwick-work-";

inline constexpr const char *kRipName = "riped";               // the rip's pieces riped_1.vob ... and riped.d2v
inline constexpr const char *kInfoStem = "Riped";              // the rip's info file Riped_1.twk
inline constexpr const char *kSetList = "Riped.lst";           // the set's VOB files, one per line
inline constexpr const char *kProjectStem = "Riped";           // the frame server's -of=[<S>Riped]
inline constexpr const char *kProject = "Riped.d2v";           // ... the project it writes
inline constexpr const char *kProjectRead = "riped.d2v";       // ... as the encoder's batch list names it
inline constexpr const char *kWav = "riped.wav";               // the converted sound
inline constexpr const char *kAc3 = "riped.ac3";               // a "DVD" run's sound
inline constexpr const char *kAc3Authored = "Riped.ac3";       // ... as the DVD authoring is given it
inline constexpr const char *kJoinedAudio = "Riped_audio.vob"; // LPCM and MPEG audio of several VOB files
inline constexpr const char *kVideoStream = "Riped.m2v";       // a "DVD" run's picture
inline constexpr const char *kCellTimes = "CellTimes.txt";     // the chain's chapter starts
inline constexpr const char *kCellTimesTool = "CellTimes.tmp"; // ... as the chapter tool writes them

} // namespace tw::work
