// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into the program, this stands for a library that sets the x87
// unit to 53-bit precision when it is loaded, as some have done.
__attribute__((constructor)) static void SetDoublePrecision()
{
    unsigned short cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    cw = static_cast<unsigned short>((cw & ~0x0300u) | 0x0200u);
    __asm__ volatile("fldcw %0" : : "m"(cw));
}
