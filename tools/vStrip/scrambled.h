// SPDX-License-Identifier: GPL-3.0-or-later
// Scrambled (CSS-encrypted) VOB data. A commercial disc's title VOBs are usually scrambled: each
// scrambled pack's PES header has its PES_scrambling_control bits set. libdvdread descrambles
// them only when the system's DVD decryption library is installed and the disc is read through
// it; read as plain files, or with no such library, the bytes stay scrambled and would rip and
// encode into garbage.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tw {

// True when a PES packet of the 2048-byte pack says its payload is scrambled.
bool packIsScrambled(const uint8_t *pack, size_t size);

// What the rip tells the user when it meets scrambled data.
extern const char *const kScrambledMessage;

} // namespace tw
