/*
 * Checks how a gamepad map, which gives each control a key or a joystick function, and an SDL
 * mapping string, which says where a pad reports that control, combine into emulator key binds. A
 * map is either the default one or parsed from Key=Value text; padBinds then takes it with the
 * mapping and returns event and input pairs. The tests flatten those pairs into one string, so
 * their order counts as much as their contents. The last test covers the parser alone: the lines
 * it refuses, the problem text it gives, and its result when no setting is present.
 */
#include "core/emulator/gamepad_binds.h"

#include <gtest/gtest.h>

#include <string>

namespace quillfen {
namespace {

// Two pads' mappings as SDL 2.26 gives them: a HIDAPI-driven pad (the D-pad as buttons 11-14, no
// hat) and the Xbox 360 pad under Linux's xpad driver (11 buttons and a hat), both with
// the GUID and name first and a field that is not a control ("crc") last.
constexpr std::string_view kHidapi =
    "ff009e205669727475616c2074007601,Virtual test pad (HIDAPI layout),a:b0,b:b1,x:b2,y:b3,"
    "back:b4,guide:b5,start:b6,leftstick:b7,rightstick:b8,leftshoulder:b9,rightshoulder:b10,"
    "dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,leftx:a0,lefty:a1,rightx:a2,righty:a3,"
    "lefttrigger:a4,righttrigger:a5,";
// The numbers differ from the first pad on purpose: button 4 is the left shoulder here but Back
// there, and axis 2 is the left trigger here but the right stick's horizontal axis there. A bind
// made from fixed numbers would fail for one of the two.
constexpr std::string_view kEvdev =
    "ff00b9065e0400008e02000000007600,Virtual test pad (evdev layout),a:b0,b:b1,x:b2,y:b3,"
    "leftshoulder:b4,rightshoulder:b5,back:b6,start:b7,guide:b8,leftstick:b9,rightstick:b10,"
    "dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,leftx:a0,lefty:a1,lefttrigger:a2,rightx:a3,"
    "righty:a4,righttrigger:a5,crc:06b9,";

// Each bind ends in "; ", the last one too, so expected texts need that trailing blank. Repeated
// events stay visible, such as key_enter from both A and Start.
std::string joined(const std::vector<PadBind>& binds) {
  std::string text;
  for (const auto& bind : binds) {
    text += bind.event + "=" + bind.input + "; ";
  }
  return text;
}

struct LayoutCase {
  const char* name;
  // A view is enough, as the mappings passed in are literals that last as long as the program.
  std::string_view mapping;
  std::string defaultBinds;
};

class PadBindsForALayout : public ::testing::TestWithParam<LayoutCase> {};

// The same map must yield the same keys in the same order for each pad, with only the inputs
// changing: D-pad left is button 13 on the first pad, and on the second h0.8 becomes "hat 0 8". A
// whole axis gives two binds, ending in 0 for its lower half and 1 for its upper half.
TEST_P(PadBindsForALayout, TheDefaultMapGivesEachButtonItsKeyInThePadsOwnNumbering) {
  EXPECT_EQ(joined(padBinds(defaultGamepadMap(), GetParam().mapping)), GetParam().defaultBinds);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PadBindsForALayout,
    ::testing::Values(LayoutCase{"hidapi", kHidapi,
                                 "key_enter=stick_0 button 0; key_esc=stick_0 button 1; "
                                 "key_space=stick_0 button 2; key_lctrl=stick_0 button 3; "
                                 "key_esc=stick_0 button 4; key_enter=stick_0 button 6; "
                                 "key_lalt=stick_0 button 9; key_lshift=stick_0 button 10; "
                                 "key_left=stick_0 button 13; key_right=stick_0 button 14; "
                                 "key_up=stick_0 button 11; key_down=stick_0 button 12; "
                                 "key_left=stick_0 axis 0 0; key_right=stick_0 axis 0 1; "
                                 "key_up=stick_0 axis 1 0; key_down=stick_0 axis 1 1; "},
                      LayoutCase{"evdev", kEvdev,
                                 "key_enter=stick_0 button 0; key_esc=stick_0 button 1; "
                                 "key_space=stick_0 button 2; key_lctrl=stick_0 button 3; "
                                 "key_esc=stick_0 button 6; key_enter=stick_0 button 7; "
                                 "key_lalt=stick_0 button 4; key_lshift=stick_0 button 5; "
                                 "key_left=stick_0 hat 0 8; key_right=stick_0 hat 0 2; "
                                 "key_up=stick_0 hat 0 1; key_down=stick_0 hat 0 4; "
                                 "key_left=stick_0 axis 0 0; key_right=stick_0 axis 0 1; "
                                 "key_up=stick_0 axis 1 0; key_down=stick_0 axis 1 1; "}),
    [](const auto& info) { return std::string(info.param.name); });

// Controls that the text leaves out keep their defaults, here the shoulders with key_lalt and
// key_lshift, while "none" removes a bind, as for Y and the D-pad. The joystick events count from
// 0, so button1 becomes jbutton_0_0.
TEST(PadBinds, AProductsMapBindsTriggersSticksAndTheDosJoystick) {
  std::string problem;
  const auto map = parseGamepadMap(
      "# a flight game\nA=button1\nB=button2\nX=f1\nY=none\nStart=p\nBack=esc\n"
      "LeftTrigger=kp_minus\nRightTrigger=kp_plus\nDPad=none\nLeftStick=joystick\n"
      "RightStick=arrows\nJoystick=true\n",
      &problem);
  // Must stop the test on failure, since the map is dereferenced below.
  ASSERT_TRUE(map) << problem;
  EXPECT_TRUE(map->gameUsesJoystick);
  // The binds follow a fixed order of controls, not that of the text: Back comes before Start
  // although the text sets Start first. A trigger binds only the upper half of its axis, so a2
  // gives "axis 2 1".
  EXPECT_EQ(joined(padBinds(*map, kEvdev)),
            "jbutton_0_0=stick_0 button 0; jbutton_0_1=stick_0 button 1; "
            "key_f1=stick_0 button 2; key_esc=stick_0 button 6; key_p=stick_0 button 7; "
            "key_lalt=stick_0 button 4; key_lshift=stick_0 button 5; "
            "key_kp_minus=stick_0 axis 2 1; key_kp_plus=stick_0 axis 5 1; "
            "jaxis_0_0-=stick_0 axis 0 0; jaxis_0_0+=stick_0 axis 0 1; "
            "jaxis_0_1-=stick_0 axis 1 0; jaxis_0_1+=stick_0 axis 1 1; "
            "key_left=stick_0 axis 3 0; key_right=stick_0 axis 3 1; "
            "key_up=stick_0 axis 4 0; key_down=stick_0 axis 4 1; ");
}

// A sign picks one half, so -a5 gives "axis 5 0" and +a5 "axis 5 1". The "~" swaps the halves:
// with a1~, up is "axis 1 1" and down "axis 1 0".
TEST(PadBinds, HalfAxesAndInvertedAxesAreBoundToTheirOwnHalf) {
  // A pad whose D-pad is two axes, and whose vertical stick axis runs upwards.
  const std::string mapping =
      "x,y,a:b1,dpup:-a5,dpdown:+a5,dpleft:-a4,dpright:+a4,leftx:a0,lefty:a1~,";
  EXPECT_EQ(joined(padBinds(defaultGamepadMap(), mapping)),
            "key_enter=stick_0 button 1; key_left=stick_0 axis 4 0; "
            "key_right=stick_0 axis 4 1; key_up=stick_0 axis 5 0; key_down=stick_0 axis 5 1; "
            "key_left=stick_0 axis 0 0; key_right=stick_0 axis 0 1; "
            "key_up=stick_0 axis 1 1; key_down=stick_0 axis 1 0; ");
}

TEST(PadBinds, AMappingWithoutControlsGivesNone) {
  EXPECT_TRUE(padBinds(defaultGamepadMap(), "").empty());
  // Malformed inputs are skipped without a bind: an unknown kind, a hat value that joins two
  // directions (3 is 1 for up plus 2 for right), and a sign before a button.
  EXPECT_TRUE(padBinds(defaultGamepadMap(), "guid,name,a:q7,b:h0.3,x:+b2,").empty());
}

TEST(GamepadMap, AnythingElseThanItsKeysAndValuesIsRefusedWithTheLine) {
  struct Case {
    const char* text;
    const char* problem;
  };
  for (const Case& c :
       {Case{"A=return", "A=return: not a DOSBox-X key name, button1 to button4 or none"},
        Case{"A=button5", "A=button5: not a DOSBox-X key name, button1 to button4 or none"},
        Case{"Turbo=a", "Turbo=a: unknown key"},
        Case{"DPad=keypad", "DPad=keypad: neither arrows, joystick nor none"},
        Case{"Joystick=yes", "Joystick=yes: neither true nor false"},
        Case{"just words", "just words: not Key=Value"}}) {
    std::string problem;
    EXPECT_FALSE(parseGamepadMap(c.text, &problem)) << c.text;
    EXPECT_EQ(problem, c.problem);
  }
  // Blank and comment lines set nothing, so the result equals the default map; the problem
  // argument may be left out.
  EXPECT_EQ(parseGamepadMap("\n# nothing\n"), defaultGamepadMap());
}

}  // namespace
}  // namespace quillfen
