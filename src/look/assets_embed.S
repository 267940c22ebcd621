/* The fonts and the Hall picture's pixel maps, linked into the program as they are. */
#if defined(_WIN32)
  .section .rdata,"dr"
#else
  .section .rodata
#endif
#define ZOR_BLOB(name, file) \
  .balign 16; .globl name##_begin; name##_begin: .incbin file; .globl name##_end; name##_end: .byte 0

ZOR_BLOB(zor_font_sans, ZOR_FONT_SANS_FILE)
ZOR_BLOB(zor_font_strong, ZOR_FONT_STRONG_FILE)
ZOR_BLOB(zor_font_mono, ZOR_FONT_MONO_FILE)
ZOR_BLOB(zor_hall0, ZOR_HALL0_FILE)
ZOR_BLOB(zor_hall1, ZOR_HALL1_FILE)
ZOR_BLOB(zor_hall2, ZOR_HALL2_FILE)
ZOR_BLOB(zor_hall3, ZOR_HALL3_FILE)

#if !defined(_WIN32)
  .section .note.GNU-stack,"",@progbits
#endif
