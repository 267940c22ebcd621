; ZORSETUP.COM, the setup program: a form for the account name, the saved password and the
; picture type. The password is never stored: what is saved is the login key derived from
; it (KEY in ZOR.CFG). The picture type is line 2 of GAME.CFG (E, C or T). The connection and
; number lines are shown read-only; the launcher rewrites them before every start. Every line
; of ZOR.CFG and GAME.CFG the form does not own is kept.
        org 100h
        bits 16
        cpu 386

        jmp start

%include "lib/common.inc"

NAME_MAX  equ 16
PASS_MAX  equ 32
FILE_MAX  equ 4096
VALUE_MAX equ 50

; colours
C_TITLE   equ 1Eh
C_LABEL   equ 07h
C_CHOSEN  equ 70h
C_FIELD   equ 0Fh
C_FIXED   equ 08h
C_HELP    equ 03h
C_STATUS  equ 0Eh

cfg_name    db 'ZOR.CFG',0
game_name   db 'GAME.CFG',0
k_account   db 'ACCOUNT',0
k_key       db 'KEY',0
k_port      db 'PORT',0
k_connect   db 'CONNECT',0
k_phone     db 'PHONE',0
k_speed     db 'SPEED',0
launcher_keys dw k_port, k_connect, k_phone, k_speed

t_title     db ' Grimholt Ascendra - Setup ',0
t_account   db 'Account name',0
t_password  db 'Password',0
t_pictures  db 'Pictures',0
t_connect   db 'Connection',0
t_port      db 'Port',0
t_phone     db 'Number',0
t_speed     db 'Speed',0
t_fixed     db 'The launcher sets the connection and number lines before every start.',0
t_keys      db 'Up/Down choose   Enter change   S save   Esc close',0
t_saved     db '(saved)',0
t_none      db '(none)',0
t_new       db '(new - not saved yet)',0
t_cleared   db '(none - not saved yet)',0
t_notset    db '(not set)',0
pic_names   dw t_ega, t_cga, t_tandy
t_ega       db 'EGA',0
t_cga       db 'CGA',0
t_tandy     db 'Tandy',0
pic_letters db 'ECT'
eq_text     db '='
crlf_text   db 13,10

s_saved     db 'Saved.',0
s_unkeyed   db 'Saved. The account name changed, so the saved password was removed.',0
s_noname    db 'Type an account name first.',0
s_making    db 'Saving...',0
s_cfg_big   db 'ZOR.CFG is too long or unreadable; nothing was saved.',0
s_cfg_fail  db 'Could not write ZOR.CFG; nothing was saved.',0
s_game_fail db 'Could not write GAME.CFG; the picture type was not saved.',0
s_no_game   db 'GAME.CFG is missing; start the game from the launcher once to save pictures.',0

field       db 0                ; 0 account, 1 password, 2 pictures
status      dw 0
cfg_len     dw 0
cfg_locked  db 0                ; ZOR.CFG could not be read whole: never written
game_len    dw 0
game_ok     db 0                ; GAME.CFG has a line 2 to hold the picture type
pic         db 0
pic_saved   db 0
name_buf    times NAME_MAX+1 db 0
name_len    dw 0
orig_name   times NAME_MAX+1 db 0
orig_len    dw 0
edit_buf    times PASS_MAX+1 db 0
pw_buf      times PASS_MAX+1 db 0
pw_len      dw 0
pw_state    db 0                ; 1: a password was typed (or cleared) since the last save
has_key     db 0
key_hex     times 64 db 0
key_bytes   times 32 db 0
out_ptr     dw 0
emitted     db 0
ln_si       dw 0
ln_cx       dw 0
ln_next     dw 0

start:  cld
        call log_open
        call key_open
        call vid_init
        call load_files
.loop:  call draw
        call key_wait
        mov word [status],0
        cmp al,K_ESC
        je .quit
        cmp al,'s'
        je .save
        cmp al,'S'
        je .save
        cmp al,K_TAB
        je .down
        cmp al,K_ENTER
        je .change
        cmp al,' '
        je .next_pic
        or al,al
        jz .scan
        cmp al,0E0h
        jne .loop
.scan:  cmp ah,SC_UP
        je .up
        cmp ah,SC_DOWN
        je .down
        cmp ah,SC_LEFT
        je .prev_pic
        cmp ah,SC_RIGHT
        je .next_pic
        jmp .loop
.up:    add byte [field],2
        jmp .wrap
.down:  inc byte [field]
.wrap:  mov al,[field]
        xor ah,ah
        mov bl,3
        div bl
        mov [field],ah
        jmp .loop
.save:  call save
        jmp .loop
.change:
        cmp byte [field],0
        je .name
        cmp byte [field],1
        je .password
.next_pic:
        cmp byte [field],2
        jne .loop
        inc byte [pic]
        jmp .picwrap
.prev_pic:
        cmp byte [field],2
        jne .loop
        add byte [pic],2
.picwrap:
        mov al,[pic]
        xor ah,ah
        mov bl,3
        div bl
        mov [pic],ah
        jmp .loop
.name:  call edit_name
        jmp .loop
.password:
        call edit_password
        jmp .loop
.quit:  call wipe
        mov byte [vid_attr],07h
        call vid_clear
        call vid_cursor
        call key_close
        call log_close
        mov ax,4C00h
        int 21h

; ---- reading ------------------------------------------------------------------------------

load_files:
        mov dx,cfg_name
        mov di,cfg_buf
        mov cx,FILE_MAX
        call file_load
        jnc .cfg
        xor cx,cx
        cmp ax,2                        ; missing: an empty file, created on save
        je .cfg
        mov byte [cfg_locked],1
.cfg:   mov [cfg_len],cx
        mov dx,k_account
        call cfg_value
        jc .key
        jcxz .key
        cmp cx,NAME_MAX
        ja .key
        mov [name_len],cx
        mov [orig_len],cx
        mov di,name_buf
        push cx
        push si
        rep movsb
        pop si
        pop cx
        mov di,orig_name
        rep movsb
        mov dx,k_key
        call cfg_value
        jc .key
        cmp cx,64
        jne .key
        push si
        mov di,key_bytes
        call hex_decode
        pop si
        jc .key
        mov di,key_hex
        rep movsb
        mov byte [has_key],1
.key:   mov dx,game_name
        mov di,game_buf
        mov cx,FILE_MAX
        call file_load
        jc .done
        mov [game_len],cx
        mov si,game_buf
        mov bx,si
        add bx,cx
        call line_next
        jc .done
        mov si,di
        call line_next
        jc .done
        mov byte [game_ok],1
        call trim
        jcxz .done
        mov al,[si]
        call to_upper
        mov di,pic_letters
        mov cx,3
        repne scasb
        jne .done
        mov al,2
        sub al,cl
        mov [pic],al
        mov [pic_saved],al
.done:  ret

; DX = key. CF clear with SI, CX = its value in ZOR.CFG as read.
cfg_value:
        push bx
        mov si,cfg_buf
        mov bx,si
        add bx,[cfg_len]
        call cfg_get
        pop bx
        ret

; ---- drawing ------------------------------------------------------------------------------

; DH, DL = row, column; SI = text; AL = colours.
put_at:
        mov [vid_attr],al
        call vid_goto
        jmp vid_puts

; The label of field BL at row DH, highlighted when it is the chosen one.
put_label:
        mov al,C_LABEL
        cmp bl,[field]
        jne .plain
        mov al,C_CHOSEN
.plain: mov dl,4
        jmp put_at

draw:
        mov byte [vid_attr],07h
        call vid_clear
        mov byte [vid_attr],C_TITLE
        mov al,' '
        mov cx,VID_COLS
        call vid_repeat
        mov dx,0027
        mov si,t_title
        mov al,C_TITLE
        call put_at
        mov dx,0300h
        mov si,t_account
        xor bl,bl
        call put_label
        mov dx,0500h
        mov si,t_password
        mov bl,1
        call put_label
        mov dx,0700h
        mov si,t_pictures
        mov bl,2
        call put_label
        ; account name
        mov dx,0318h
        call vid_goto
        mov byte [vid_attr],C_FIELD
        mov si,name_buf
        mov cx,[name_len]
        call vid_write
        ; password
        mov dx,0518h
        call vid_goto
        mov si,t_new
        cmp byte [pw_state],0
        je .stored
        cmp word [pw_len],0
        jne .pwshow
        mov si,t_cleared
        jmp .pwshow
.stored:
        mov si,t_saved
        cmp byte [has_key],0
        jne .pwshow
        mov si,t_none
.pwshow:
        call vid_puts
        ; pictures: all three, the chosen one marked
        mov dx,0718h
        call vid_goto
        xor bx,bx
.pic:   mov byte [vid_attr],C_LABEL
        cmp bl,[pic]
        jne .picput
        mov byte [vid_attr],C_CHOSEN
.picput:
        mov al,' '
        call vid_putc
        push bx
        shl bx,1
        mov si,[pic_names+bx]
        pop bx
        call vid_puts
        mov al,' '
        call vid_putc
        mov byte [vid_attr],C_LABEL
        mov al,' '
        call vid_putc
        inc bx
        cmp bx,3
        jb .pic
        ; read-only lines
        mov dx,0A04h
        mov si,t_connect
        mov bx,k_connect
        call put_fixed
        mov dx,0B04h
        mov si,t_port
        mov bx,k_port
        call put_fixed
        mov dx,0C04h
        mov si,t_phone
        mov bx,k_phone
        call put_fixed
        mov dx,0D04h
        mov si,t_speed
        mov bx,k_speed
        call put_fixed
        mov dx,0F04h
        mov si,t_fixed
        mov al,C_FIXED
        call put_at
        mov dx,1504h
        mov si,t_keys
        mov al,C_HELP
        call put_at
        mov si,[status]
        or si,si
        jz .cursor
        mov dx,1704h
        mov al,C_STATUS
        call put_at
.cursor:
        mov byte [vid_attr],07h
        mov dh,[field]
        shl dh,1
        add dh,3
        mov dl,18h
        call vid_goto
        jmp vid_cursor

; DX = position, SI = label, BX = ZOR.CFG key whose value follows, dimmed.
put_fixed:
        mov al,C_FIXED
        call put_at
        add dl,14h
        call vid_goto
        mov dx,bx
        call cfg_value
        jc .unset
        cmp cx,VALUE_MAX
        jbe .show
        mov cx,VALUE_MAX
.show:  jmp vid_write
.unset: mov si,t_notset
        jmp vid_puts

; ---- editing ------------------------------------------------------------------------------

; Puts the cursor on the chosen field, blanked for typing.
field_blank:
        mov dh,[field]
        shl dh,1
        add dh,3
        mov dl,18h
        call vid_goto
        mov byte [vid_attr],C_FIELD
        mov al,' '
        mov cx,PASS_MAX+8
        call vid_repeat
        jmp vid_goto

edit_name:
        call field_blank
        mov si,name_buf
        mov di,edit_buf
        mov cx,NAME_MAX+1
        rep movsb
        mov byte [edit_mask],0
        mov di,edit_buf
        mov cx,NAME_MAX
        mov bx,[name_len]
        call edit_line
        jc .done
        mov si,edit_buf
        call trim
        mov [name_len],cx
        mov di,name_buf
        rep movsb
        mov byte [di],0
.done:  ret

edit_password:
        call field_blank
        mov byte [edit_mask],1
        mov di,edit_buf
        mov cx,PASS_MAX
        xor bx,bx
        call edit_line
        jc .done
        mov [pw_len],cx
        mov si,edit_buf
        mov di,pw_buf
        rep movsb
        mov byte [pw_state],1
.done:  call wipe_edit
        ret

wipe_edit:
        pusha
        mov di,edit_buf
        mov cx,PASS_MAX+1
        xor al,al
        rep stosb
        popa
        ret

wipe:   call wipe_edit
        pusha
        mov di,pw_buf
        mov cx,PASS_MAX+1
        xor al,al
        rep stosb
        mov word [pw_len],0
        popa
        ret

; ---- saving -------------------------------------------------------------------------------

save:
        cmp byte [cfg_locked],0
        je .open
        mov word [status],s_cfg_big
        ret
.open:  mov word [status],s_saved
        cmp byte [pw_state],0
        je .same_pw
        cmp word [pw_len],0
        jne .derive
        mov byte [has_key],0
        jmp .write
.derive:
        cmp word [name_len],0
        jne .named
        mov word [status],s_noname
        ret
.named: mov dx,1704h
        mov si,s_making
        mov al,C_STATUS
        call put_at
        call vid_cursor
        mov si,name_buf
        mov cx,[name_len]
        mov dx,pw_buf
        mov bx,[pw_len]
        mov di,key_bytes
        call login_key
        mov si,key_bytes
        mov cx,32
        mov di,key_hex
        call hex_encode
        mov byte [has_key],1
        jmp .write
.same_pw:
        cmp byte [has_key],0
        je .write
        call name_changed
        je .write
        mov byte [has_key],0
        mov word [status],s_unkeyed
.write: call build_cfg
        mov dx,cfg_name
        mov si,out_buf
        mov cx,[out_ptr]
        sub cx,si
        call file_save
        jnc .cfg_ok
        mov word [status],s_cfg_fail
        ret
.cfg_ok:
        mov [cfg_len],cx                ; what is on disk now is the base of the next save
        mov di,cfg_buf
        rep movsb
        call wipe
        mov byte [pw_state],0
        mov si,name_buf
        mov di,orig_name
        mov cx,NAME_MAX+1
        rep movsb
        mov ax,[name_len]
        mov [orig_len],ax
        mov al,[pic]
        cmp al,[pic_saved]
        je .done
        cmp byte [game_ok],0
        jne .game
        mov word [status],s_no_game
        ret
.game:  call build_game
        mov dx,game_name
        mov si,out_buf
        mov cx,[out_ptr]
        sub cx,si
        call file_save
        jnc .game_ok
        mov word [status],s_game_fail
        ret
.game_ok:
        mov [game_len],cx
        mov di,game_buf
        rep movsb
        mov al,[pic]
        mov [pic_saved],al
.done:  ret

; ZF set when the account name is the one the saved key was made for (without regard to case,
; as the key's salt is in capitals).
name_changed:
        mov cx,[name_len]
        cmp cx,[orig_len]
        jne .out
        jcxz .out
        mov si,name_buf
        mov di,orig_name
        call same_letters
.out:   ret

; SI = bytes, CX = count, appended to out_buf.
out_bytes:
        pusha
        mov di,[out_ptr]
        rep movsb
        mov [out_ptr],di
        popa
        ret

out_crlf:
        pusha
        mov si,crlf_text
        mov cx,2
        call out_bytes
        popa
        ret

; SI = key (NUL-terminated), then "=", then CX bytes at DI, then CR LF.
out_pair:
        pusha
        push cx
        push si
        xor cx,cx
.len:   lodsb
        or al,al
        jz .lenok
        inc cx
        jmp .len
.lenok: pop si
        call out_bytes
        mov si,eq_text
        mov cx,1
        call out_bytes
        pop cx
        mov si,di
        call out_bytes
        call out_crlf
        popa
        ret

; ACCOUNT and KEY, once.
emit_owned:
        cmp byte [emitted],0
        jne .done
        mov byte [emitted],1
        mov cx,[name_len]
        jcxz .done
        mov si,k_account
        mov di,name_buf
        call out_pair
        cmp byte [has_key],0
        je .done
        mov si,k_key
        mov di,key_hex
        mov cx,64
        call out_pair
.done:  ret

; The new ZOR.CFG in out_buf: the form's lines take the place of the old ones, or go just
; before the launcher's lines when there were none; every other line stays as it was.
build_cfg:
        mov word [out_ptr],out_buf
        mov byte [emitted],0
        mov si,cfg_buf
        mov bx,si
        add bx,[cfg_len]
.line:  call line_next
        jc .end
        mov [ln_si],si
        mov [ln_cx],cx
        mov [ln_next],di
        mov dx,k_account
        call line_match
        jnc .owned
        mov dx,k_key
        call line_match
        jnc .owned
        push bx
        xor bx,bx
.lk:    mov dx,[launcher_keys+bx]
        call line_match
        jnc .launcher
        add bx,2
        cmp bx,8
        jb .lk
        pop bx
        jmp .copy
.launcher:
        pop bx
        call emit_owned
.copy:  mov si,[ln_si]
        mov cx,[ln_cx]
        call out_bytes
        call out_crlf
        jmp .next
.owned: call emit_owned
.next:  mov si,[ln_next]
        jmp .line
.end:   jmp emit_owned

; The new GAME.CFG in out_buf: line 2 holds the picture letter, every other line is kept.
build_game:
        mov word [out_ptr],out_buf
        mov si,game_buf
        mov bx,si
        add bx,[game_len]
        xor dx,dx                       ; line number
.line:  call line_next
        jc .done
        inc dx
        cmp dx,2
        je .pic
        call out_bytes
        jmp .eol
.pic:   push si
        push cx
        mov al,[pic]
        xor ah,ah
        mov si,pic_letters
        add si,ax
        mov cx,1
        call out_bytes
        pop cx
        pop si
.eol:   call out_crlf
        mov si,di
        jmp .line
.done:  ret

cfg_buf  equ $
game_buf equ cfg_buf+FILE_MAX+2
out_buf  equ game_buf+FILE_MAX+2
