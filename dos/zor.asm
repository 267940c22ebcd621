; ZOR.COM, the Hall program: reads ZOR.CFG, dials the game server through the modem on the
; serial port it names, and is the player's window onto the Hall once connected.
; Exit codes: 0 the player left, 1 the line dropped, 2 the call failed, 3 the set-up is
; unusable (ZOR.CFG, HALL.DAX, port or modem), 6 start again (the Hall program was updated).
        org 100h
        bits 16
        cpu 386

        jmp start

%include "hall_msgs.inc"
%include "lib/common.inc"
%include "zor_dax.inc"
%include "zor_serial.inc"
%include "zor_modem.inc"
%include "zor_session.inc"

EXIT_LEFT    equ 0
EXIT_DROPPED equ 1
EXIT_NO_CALL equ 2
EXIT_SETUP   equ 3
EXIT_RESTART equ 6

CFG_MAX      equ 4096
PHONE_MAX    equ 60

no_dax_text  db 'HALL.DAX is missing or damaged. Start the game from the launcher again.',13,10,'$'
cfg_name     db 'ZOR.CFG',0
k_port       db 'PORT',0
k_phone      db 'PHONE',0
k_speed      db 'SPEED',0
k_account    db 'ACCOUNT',0
k_key        db 'KEY',0
cfg_end      dw 0
port_no      db 1
port_text    db '1',0
phone        times PHONE_MAX+1 db 0
dial_cmd     times 4+PHONE_MAX+1 db 0
no_answer    db 'NO ANSWER',0

start:  cld
        call log_open
        call key_open
        call vid_init
        call dax_load
        jc no_dax
        mov bx,M_TITLE
        call show
        mov bx,M_KEYS
        call show
        call read_cfg
        mov al,[port_no]
        call ser_open
        jc .noport
        call modem_reset
        jc .nomodem
        call dial
        jmp session
.noport:
        mov bx,M_NO_PORT
        jmp .setup
.nomodem:
        mov bx,M_NO_MODEM
.setup: mov si,port_text
        call show
        mov al,EXIT_SETUP
        jmp finish_after_key

no_dax: mov dx,no_dax_text
        mov ah,09h
        int 21h
        mov al,EXIT_SETUP
        jmp finish

; ---- ZOR.CFG ------------------------------------------------------------------------------

; PHONE is required; PORT (1-4) and SPEED fall back to 1 and 19200; ACCOUNT and KEY give a
; saved login when both are well formed.
read_cfg:
        mov dx,cfg_name
        mov di,cfg_buf
        mov cx,CFG_MAX
        call file_load
        jnc .loaded
        mov bx,M_CFG_MISSING
        jmp .fatal
.loaded:
        add cx,cfg_buf
        mov [cfg_end],cx
        mov dx,k_phone
        call cfg_lookup
        jc .nophone
        jcxz .nophone
        cmp cx,PHONE_MAX
        ja .nophone
        mov di,phone
.copy:  lodsb
        call phone_char
        jc .nophone
        stosb
        loop .copy
        mov byte [di],0
        mov dx,k_port
        call cfg_lookup
        jc .speed
        cmp cx,1
        jne .speed
        mov al,[si]
        cmp al,'1'
        jb .speed
        cmp al,'4'
        ja .speed
        mov [port_text],al
        sub al,'0'
        mov [port_no],al
.speed: mov dx,k_speed
        call cfg_lookup
        jc .account
        call parse_speed
.account:
        mov dx,k_account
        call cfg_lookup
        jc .done
        jcxz .done
        cmp cx,NAME_MAX
        ja .done
        mov [saved_name_len],cx
        mov di,saved_name
        rep movsb
        mov byte [di],0
        mov dx,k_key
        call cfg_lookup
        jc .done
        cmp cx,64
        jne .done
        mov di,saved_key
        call hex_decode
        jc .done
        mov byte [have_key],1
.done:  ret
.nophone:
        mov bx,M_CFG_PHONE
.fatal: mov si,cfg_name
        call show
        mov al,EXIT_SETUP
        jmp finish_after_key

; DX = key. CF clear with SI, CX = its value in ZOR.CFG.
cfg_lookup:
        push bx
        mov si,cfg_buf
        mov bx,[cfg_end]
        call cfg_get
        pop bx
        ret

; AL = character of the number. CF set unless it can be part of host:port; anything else
; could carry further commands to the modem.
phone_char:
        cmp al,'0'
        jb .sym
        cmp al,'9'
        jbe .ok
        cmp al,':'
        je .ok
        push ax
        call to_upper
        cmp al,'A'
        jb .nolet
        cmp al,'Z'
        ja .nolet
        pop ax
.ok:    clc
        ret
.nolet: pop ax
        cmp al,'_'
        je .ok
        stc
        ret
.sym:   cmp al,'-'
        je .ok
        cmp al,'.'
        je .ok
        stc
        ret

; SI, CX = SPEED value. Sets the divisor for rates that divide 115200 (300 and up).
parse_speed:
        pushad
        xor eax,eax
        jcxz .out
.digit: movzx ebx,byte [si]
        sub bl,'0'
        cmp bl,9
        ja .out
        imul eax,eax,10
        add eax,ebx
        cmp eax,115200
        ja .out
        inc si
        loop .digit
        cmp eax,300
        jb .out
        mov ebx,eax
        mov eax,115200
        xor edx,edx
        div ebx
        or edx,edx
        jnz .out
        mov [ser_divisor],ax
.out:   popad
        ret

; ---- the call -----------------------------------------------------------------------------

dial:
        mov bx,M_DIALING
        mov si,phone
        call show
        mov si,cmd_dial
        mov di,dial_cmd
        mov cx,4
        rep movsb
        mov si,phone
.copy:  lodsb
        stosb
        or al,al
        jnz .copy
        mov si,dial_cmd
        call modem_send
        mov cx,1092                     ; a minute
.wait:  call modem_result
        cmp ax,R_CONNECT
        je .connected
        cmp ax,R_OK
        je .wait
        cmp ax,R_TIMEOUT
        je .noanswer
        cmp ax,R_CANCEL
        je .cancel
        mov si,mdm_line
        jmp .failed
.noanswer:
        mov si,no_answer
.failed:
        mov bx,M_CALL_FAILED
        call show
        mov al,EXIT_NO_CALL
        jmp finish_after_key
.cancel:
        mov al,13                       ; any character stops a dial in progress
        call ser_tx
        mov bx,M_CANCELLED
        call show
        mov al,EXIT_LEFT
        jmp finish
.connected:
        mov bx,M_CONNECTED
        call show
        ret

; ---- endings ------------------------------------------------------------------------------

restart:
        mov bx,M_RESTART
        call show
        mov al,EXIT_RESTART
        jmp finish

leave:
        mov bx,M_FAREWELL
        call show
        mov al,EXIT_LEFT
        jmp finish

dropped:
        mov bx,M_DROPPED
        call show
        mov al,EXIT_DROPPED
        ; fall through

; AL = exit code. Leaves the message readable until a key or half a minute has passed.
finish_after_key:
        push ax
        mov bx,M_PRESS_KEY
        call show
        mov word [key_pace],0
        mov cx,546
        call key_wait_for
        pop ax
        ; fall through

; AL = exit code.
finish: push ax
        call ser_hangup
        call key_close
        call vid_cursor
        call log_close
        pop ax
        mov ah,4Ch
        int 21h

cfg_buf equ $
dax_buf equ cfg_buf+CFG_MAX+2
