/* The runtime archive, linked into the program as it is; read in place at run time. */
#if defined(_WIN32)
  .section .rdata,"dr"
#else
  .section .rodata
#endif
  .balign 16
  .globl zor_payload_begin
zor_payload_begin:
  .incbin ZOR_PAYLOAD_FILE
  .globl zor_payload_end
zor_payload_end:
  .byte 0
#if !defined(_WIN32)
  .section .note.GNU-stack,"",@progbits
#endif
