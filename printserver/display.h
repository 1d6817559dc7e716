// Which characters of the server's text may not reach a terminal as they
// are. Both programs show such a character as "?", so that a job name can
// neither drive the terminal nor reorder a table line.
#ifndef PRINTSERVER_DISPLAY_H
#define PRINTSERVER_DISPLAY_H

namespace printserver {

// C0 controls, DEL, C1 controls and the Unicode bidirectional controls.
bool isTerminalControl(char32_t c);

// A byte 0x80-0x9F of text encoded in an 8-bit character set: terminals
// that are not in UTF-8 read it as a C1 control (0x9B is CSI).
bool isEightBitControl(unsigned char byte);

} // namespace printserver

#endif
