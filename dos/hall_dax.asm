; HALL.DAX, the texts of the Hall program. Assembled to a plain data file (see zor_dax.inc for
; its layout); change the words here without touching ZOR.COM, keeping the order of
; hall_msgs.inc.
        bits 16
%include "hall_msgs.inc"

%define AT(r,c)  27,'G',(r)+32,(c)+32
%define COL(a)   27,'A',(a)
%define ARG      DAX_ARG
%define NL       13,10

; colours
GOLD    equ 0Eh
CYAN    equ 0Bh
GREEN   equ 0Ah
WHITE   equ 0Fh
GREY    equ 07h
RED     equ 0Ch
DIM     equ 08h

        db 'HALLDAX',1Ah
        dw DAX_VERSION
        dw HALL_MSGS
        dw t_title, t_keys, t_cfg_missing, t_cfg_phone, t_no_port, t_no_modem, t_dialing
        dw t_connected, t_call_failed, t_cancelled, t_dropped, t_farewell, t_restart
        dw t_press_key, t_saved_pw, t_new_pw, t_again_pw, t_pw_differ, t_checking

t_title:
        db 12
        db AT(1,17), COL(GOLD)
        db 0C9h
        times 44 db 0CDh
        db 0BBh
        db AT(2,17), 0BAh, '       Z O R    A S C E N D R A             ', 0BAh
        db AT(3,17), 0BAh, COL(CYAN), "     The Adventurers' Hall of Duskmere      ", COL(GOLD), 0BAh
        db AT(4,17), 0C8h
        times 44 db 0CDh
        db 0BCh
        db AT(5,26), COL(DIM), 'Grimholt 2.22 - online play', COL(GREY)
        db 0

t_keys:
        db AT(7,22), COL(GREEN), 'Keys in the Adventurers', 27h, ' Hall'
        db AT(9,22),  COL(WHITE), 'P   ', COL(GREY), 'Enter the realms'
        db AT(10,22), COL(WHITE), 'W   ', COL(GREY), "Who's online"
        db AT(11,22), COL(WHITE), 'L   ', COL(GREY), 'Letters'
        db AT(12,22), COL(WHITE), 'T   ', COL(GREY), 'Wayward Blade Tavern (chat)'
        db AT(13,22), COL(WHITE), 'B   ', COL(GREY), 'The General Board'
        db AT(14,22), COL(WHITE), 'G   ', COL(GREY), 'Guilds'
        db AT(15,22), COL(WHITE), 'H   ', COL(GREY), 'Hall of Fame'
        db AT(16,22), COL(WHITE), 'N   ', COL(GREY), 'News of the Realm'
        db AT(17,22), COL(WHITE), 'Q   ', COL(GREY), 'Leave Duskmere'
        db AT(18,22), COL(WHITE), 'F1  ', COL(GREY), 'Help'
        db AT(19,22), COL(WHITE), 'Esc ', COL(GREY), 'Back'
        db AT(21,0)
        db 0

t_cfg_missing:
        db COL(RED), ARG, ' is missing or unreadable. Start the game from the launcher.', COL(GREY), NL, 0
t_cfg_phone:
        db COL(RED), ARG, ' has no usable PHONE line (the server address). Start the game from the launcher.', COL(GREY), NL, 0
t_no_port:
        db COL(RED), 'There is no serial port COM', ARG, '.', COL(GREY), NL, 0
t_no_modem:
        db COL(RED), 'The modem on COM', ARG, ' does not answer.', COL(GREY), NL, 0
t_dialing:
        db COL(GREY), 'Calling the realm at ', COL(WHITE), ARG, COL(GREY), ' ...  (Esc cancels)', NL, 0
t_connected:
        db COL(GREEN), 'Connected.', COL(GREY), NL, 0
t_call_failed:
        db COL(RED), 'The call failed: ', ARG, COL(GREY), NL
        db 'Check your internet connection and the server under Advanced in the launcher.', NL, 0
t_cancelled:
        db 'Call cancelled.', NL, 0
t_dropped:
        db NL, COL(RED), 'The line dropped (NO CARRIER).', COL(GREY), NL, 0
t_farewell:
        db NL, COL(GOLD), 'Farewell - may your road be safe.', COL(GREY), NL, 0
t_restart:
        db NL, COL(GOLD), 'The Hall program was updated - starting it again.', COL(GREY), NL, 0
t_press_key:
        db 'Press any key.', 0
t_saved_pw:
        db '(saved password)', 0
t_new_pw:
        db 'New password: ', 0
t_again_pw:
        db 'Type it again: ', 0
t_pw_differ:
        db COL(RED), 'The two passwords differ. Try again.', COL(GREY), NL, 0
t_checking:
        db 'Checking...', NL, 0
