// SPDX-License-Identifier: GPL-3.0-or-later
#include "vStrip/scrambled.h"
#include "common/ps_packs.h"

namespace tw {

// Detects CSS-scrambled packs from each PES packet's scrambling-control bits, and holds the
// message shown when one is found; the callback only ever sets the flag, so one scrambled packet
// marks the whole pack.
const char *const kScrambledMessage =
    "the disc is encrypted (CSS): its VOB data is scrambled and cannot be ripped as it is. "
    "Install the system's DVD decryption library (on Debian and Ubuntu the package libdvd-pkg, "
    "which builds libdvdcss2; other systems call it libdvdcss), which libdvdread uses by itself, "
    "then rip from the disc drive again. Nothing was written.";

bool packIsScrambled(const uint8_t *pack, size_t size)
{
    bool scrambled = false;
    forEachPesPacket(pack, size, [&](const PesPacket &p) {
        // MPEG-2 PES header: the byte after the length is '10' then PES_scrambling_control (2 bits).
        if (p.streamId == 0xBE || p.streamId == 0xBF || p.packetSize < 7)
            return;
        const uint8_t flags = p.packet[6];
        // For example, 0x90 has the '10' marker and control 01, so it counts as scrambled; 0x80
        // has control 00, so it does not.
        if ((flags & 0xC0) == 0x80 && (flags & 0x30) != 0)
            scrambled = true;
    });
    return scrambled;
}

} // namespace tw
