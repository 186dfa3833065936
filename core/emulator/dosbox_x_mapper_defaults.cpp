/*
 * Supplies a complete key mapper table as constant text: a section line first, then one line for
 * each event with whatever binds it has. The single function builds nothing and reads no file, pad
 * or setting, so each call gives the same text and no call has to come before it. The returned
 * view points into a string literal, which lives as long as the program, so callers may keep it or
 * slices of it without copying. It is read-only, so a caller that wants other binds has to
 * assemble its own text from these lines.
 */
#include "core/emulator/dosbox_x_mapper_defaults.h"

namespace quillfen {

// Saved by DOSBox-X 2026.08.02's own key mapper (host key + M, then Save) with no pad attached,
// from a start without a mapper file: every event it has, with the binds that it makes by itself.
// Its binds of a pad's buttons to the DOS joystick (jbutton_0_0 "stick_0 button 0" …) are made
// only while a pad is there, so they are absent here, as they are in a file saved without a pad.
std::string_view dosboxXDefaultMapperLines() {
  // Everything up to the closing parenthesis and quote is data, so a note or blank line put inside
  // would become part of the table. The raw literal lets the binds' quotes stand unescaped.
  // "[SDL2]" follows the opening parenthesis directly because a line break there would make the
  // first line empty; the text ends with a line break after the host line. A bare name is an event
  // without a bind, and several quoted binds are alternatives. Words after a key number are
  // modifiers: hand_shutdown's "key 66 mod1" is key_f9's key held with either key of mod_1, 224 or
  // 228, which are key_lctrl's and key_rctrl's.
  return R"([SDL2]
hand_reset "key 21 host"
hand_reboot "key 5 host"
hand_loadmap
hand_quickrun "key 20 host"
hand_shutdown "key 66 mod1"
hand_capmouse "key 67 mod1"
hand_capkeyboard "key 68 mod1"
hand_fastedit
hand_copyall "key 62 mod1"
hand_paste "key 63 mod1"
hand_pasteend
hand_ejectpage "key 59 mod1"
hand_printtext
hand_pause "key 72 host"
hand_pauseints
hand_gui "key 6 host"
hand_mapper "key 16 host"
hand_fullscr "key 9 host"
hand_resetsize "key 42 host"
hand_dbcssbcs
hand_autoboxdraw
hand_incsize "key 82 host"
hand_decsize "key 81 host"
hand_resetcolor
hand_pwrbutton
hand_togmenu "key 41 host"
hand_speedlock "key 53 host"
hand_speedlock2 "key 79 host"
hand_speednorm "key 80 host"
hand_speedup "key 48 host"
hand_slowdown "key 47 host"
hand_editcycles
hand_savestate "key 22 host"
hand_loadstate "key 15 host"
hand_showstate
hand_prevslot "key 54 host"
hand_nextslot "key 55 host"
hand_decfskip
hand_incfskip
hand_aspratio
hand_fscaler
hand_recwave "key 26 host"
hand_recmtwave
hand_caprawmidi
hand_caprawopl
hand_capnetrf
hand_video "key 12 host"
hand_scrshot "key 19 host"
hand_rawscrshot "key 19 mod1 host"
hand_cycauto
hand_cycledown "key 45 host"
hand_cycleup "key 46 host"
hand_normal
hand_dynamic
hand_simple
hand_full
hand_volup "key 87 host"
hand_voldown "key 86 host"
hand_recvolup
hand_recvoldown
hand_sendkey_mapper "key 76 host"
hand_swapimg "key 18 host"
hand_swapcd "key 7 host"
hand_rescanall
key_f13
key_f14
key_f15
key_f16
key_f17
key_f18
key_f19
key_f20
key_f21
key_f22
key_f23
key_f24
key_esc "key 41"
key_f1 "key 58"
key_f2 "key 59"
key_f3 "key 60"
key_f4 "key 61"
key_f5 "key 62"
key_f6 "key 63"
key_f7 "key 64"
key_f8 "key 65"
key_f9 "key 66"
key_f10 "key 67"
key_f11 "key 68"
key_f12 "key 69"
key_grave "key 53"
key_1 "key 30"
key_2 "key 31"
key_3 "key 32"
key_4 "key 33"
key_5 "key 34"
key_6 "key 35"
key_7 "key 36"
key_8 "key 37"
key_9 "key 38"
key_0 "key 39"
key_minus "key 45"
key_equals "key 46"
key_bspace "key 42"
key_tab "key 43"
key_q "key 20"
key_w "key 26"
key_e "key 8"
key_r "key 21"
key_t "key 23"
key_y "key 28"
key_u "key 24"
key_i "key 12"
key_o "key 18"
key_p "key 19"
key_lbracket "key 47"
key_rbracket "key 48"
key_enter "key 40"
key_capslock "key 57"
key_a "key 4"
key_s "key 22"
key_d "key 7"
key_f "key 9"
key_g "key 10"
key_h "key 11"
key_j "key 13"
key_k "key 14"
key_l "key 15"
key_semicolon "key 51"
key_quote "key 52"
key_backslash "key 49"
key_lshift "key 225"
key_lessthan "key 100"
key_z "key 29"
key_x "key 27"
key_c "key 6"
key_v "key 25"
key_b "key 5"
key_n "key 17"
key_m "key 16"
key_comma "key 54"
key_period "key 55"
key_slash "key 56"
key_rshift "key 229"
key_lctrl "key 224"
key_lwindows
key_lalt "key 226"
key_space "key 44"
key_ralt "key 230"
key_rwindows
key_rwinmenu
key_rctrl "key 228"
key_printscreen "key 70"
key_scrolllock "key 71"
key_pause "key 72"
key_insert "key 73"
key_home "key 74"
key_pageup "key 75"
key_delete "key 76"
key_end "key 77"
key_pagedown "key 78"
key_up "key 82"
key_left "key 80"
key_down "key 81"
key_right "key 79"
key_kp_equals "key 103"
key_kp_comma "key 133"
key_numlock "key 83"
key_kp_divide "key 84"
key_kp_multiply "key 85"
key_kp_minus "key 86"
key_kp_7 "key 95"
key_kp_8 "key 96"
key_kp_9 "key 97"
key_kp_plus "key 87"
key_kp_4 "key 92"
key_kp_5 "key 93"
key_kp_6 "key 94"
key_kp_1 "key 89"
key_kp_2 "key 90"
key_kp_3 "key 91"
key_kp_enter "key 88"
key_kp_0 "key 98"
key_kp_period "key 99"
mouse_left
mouse_middle
mouse_right
jbutton_0_0
jbutton_0_1
jaxis_0_0-
jaxis_0_0+
jaxis_0_1-
jaxis_0_1+
jbutton_0_2
jbutton_0_3
jbutton_1_0
jbutton_1_1
jaxis_0_2-
jaxis_0_2+
jaxis_0_3-
jaxis_0_3+
jaxis_1_0-
jaxis_1_1-
jaxis_1_0+
jaxis_1_1+
jbutton_0_4
jbutton_0_5
jhat_0_0_0
jhat_0_0_3
jhat_0_0_2
jhat_0_0_1
key_jp_hankaku
key_jp_muhenkan "key 139"
key_jp_henkan "key 138"
key_jp_hiragana "key 136"
key_jp_yen "key 137"
key_jp_bckslash "key 135"
key_colon
key_caret
key_atsign
key_kor_hancha
key_kor_hanyong
mod_1 "key 224" "key 228"
mod_2 "key 226" "key 230"
mod_3 "key 225" "key 229"
host "key 69"
)";
}

}  // namespace quillfen
