#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/message.h"
#include "core/base/platform_services.h"
#include "core/controller/gamepad_start.h"
#include "core/controller/shell_interfaces.h"
#include "core/emulator/emulator_command_line.h"
#include "core/emulator/save_state_line.h"
#include "core/places/start_wait.h"
#include "core/process/escaped_descendants.h"
#include "core/process/task.h"
#include "core/sizes/screen_size.h"

namespace quillfen {

// The platform services that the controller asks for what it needs, filled by name where the
// shell starts (AppServices{.preferences = …, .bundle = …}); those with a default may be left out.
struct AppServices {
  std::unique_ptr<Preferences> preferences;
  std::unique_ptr<Bundle> bundle;
  std::unique_ptr<UserFolders> userFolders;
  // Shared with the waiter threads of running emulators, which post to it.
  std::shared_ptr<MainQueue> mainQueue;
  // The emulator's environment, one NAME=VALUE entry each; absent, it gets the launcher's own.
  // A shell that changes its own environment for its toolkit passes the one it started with.
  std::optional<std::vector<std::string>> emulatorEnvironment = std::nullopt;
  // The texts in the user's language; absent, they are in English.
  std::shared_ptr<const Translator> translator = nullptr;
  // Where an emulator is looked for when the resources hold none; absent: only there.
  std::unique_ptr<InstalledPrograms> installedPrograms = nullptr;
  // The launcher's window class, which the emulator's window gets too; none when empty.
  std::string emulatorWindowClass = std::string();
  // Where the system's General MIDI SoundFont is installed, if anywhere (looked at on every
  // start); absent where the emulator's default MIDI device plays the music, as on macOS.
  std::optional<std::filesystem::path> soundFontLocation = std::nullopt;
  // What the emulators start and leave behind, which comes back to this process (Linux: it is a
  // child subreaper); null where nothing comes back, as on macOS.
  std::shared_ptr<EscapedDescendants> descendants = nullptr;
  // Where the connected gamepads are looked for, after each DOSBox-X start; null: a pad is never
  // bound.
  std::shared_ptr<GamepadScanner> gamepads = nullptr;
};

// The one controller: it starts, watches, stops and restarts the emulator and writes every status
// text. Everything here runs on the main thread; only the emulator's termination handler and the
// watcher of its output's lines run on threads of their own, and they only post to the main queue.
class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
  struct PassKey {};

 public:
  // Sets the status text to "Starting <game>…" ("Starting Quillfen…"); the chooser stays empty
  // until the window is handed in. The shell owns `status` and `sizePopup` and keeps them while the
  // controller lives.
  static std::shared_ptr<AppDelegate> create(AppServices services, StatusLine& status,
                                             SizeChooser& sizePopup);
  AppDelegate(PassKey, AppServices services, StatusLine& status, SizeChooser& sizePopup);
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;
  // Waits for the emulators that were asked to end (finishStopping) and drops a start that waits.
  // A running emulator that nobody asked to end is left alone.
  ~AppDelegate();

  // Starts the emulator before the window exists, for a screen whose work area is `workArea` at
  // `origin` (the window is to be on it): the first size for it, or the stored choice. The window
  // handed in later then starts none. For a shell that knows the screen before its toolkit
  // starts, and so that the game does not wait for the toolkit. `screen`, the whole screen's
  // size, picks fullscreen's output; `direction`, the language's, which side of the game's window
  // the launcher's is to go.
  void playBeforeTheWindow(PixelPoint origin, PixelSize workArea,
                           std::optional<PixelSize> screen = std::nullopt,
                           ReadingDirection direction = ReadingDirection::leftToRight);
  // Takes the shell's window, built around `status` and `sizePopup` with its controls wired to
  // the actions and not yet shown (the shell owns it and keeps it while the controller lives):
  // fills the chooser, shows the window, selects the first size for its screen, then starts the
  // emulator (unless playBeforeTheWindow has, whose size it then selects).
  void applicationDidFinishLaunching(WindowView& window);
  // The quit policy: stops a running emulator without waiting for it, and answers true.
  bool applicationShouldTerminateAfterLastWindowClosed();
  // Before the process exits: waits until every emulator that was asked to end has ended (each
  // is killed at the end of its grace period), and ends what they left behind.
  void finishStopping();

  // The three actions of the window's controls.
  void screenSizeChanged();
  void playGame();
  void stopGame();

  static const std::array<ScreenSizeOption, kSizeOptionCount>& sizeOptions();
  // The saved choice, read afresh from the preferences: always 0 to 5. With nothing valid
  // stored, the largest windowed size that fits the window's screen.
  std::int64_t selectedSizeIndex() const;

  // The one that every text of the launcher, the window's included, is shown through.
  const Translator& translator() const;
  // The emulator of the last successful start; null when none is held.
  const Task* process() const { return process_.get(); }
  // A start waits, off the main thread, for what else runs on the support folder to end.
  bool startPending() const { return pending_.has_value(); }

 private:
  // The screen that the launcher is on, each part absent when not known.
  struct LauncherScreen {
    std::optional<PixelPoint> workAreaOrigin;
    std::optional<PixelSize> workArea;
    std::optional<PixelSize> size;
    ReadingDirection direction = ReadingDirection::leftToRight;
    // The launcher's window on it: where it is, and its size with its frame.
    std::optional<PixelRect> launcher;
    std::optional<PixelSize> launcherSize;
  };
  // The window's screen once the window is there; before it, the one that playBeforeTheWindow
  // was given; else nothing known.
  LauncherScreen launcherScreen() const;
  // The saved choice, with nothing valid stored the first size for `screen`.
  std::int64_t selectedSizeIndex(const LauncherScreen& screen) const;
  // Where the game's window for windowed row `row` goes on `screen`, and the launcher's with it
  // when both are placed for the first time; absent where windows cannot be placed.
  std::optional<PixelPoint> placeTheWindows(std::size_t row, const LauncherScreen& screen);
  // The note's sentence about row `row` on `screen`, shown in the window (or kept until it is
  // there): that its window does not fit, or nothing.
  void showSizeNote(std::size_t row, const LauncherScreen& screen);
  // Starts the emulator for row `row` on `screen` and shows the outcome, with `unsaved` (why the
  // size choice that led to it could not be saved) when there is one. `takeOver`: the player
  // asked for it, so an emulator that another launcher plays on the folder is ended (and that
  // launcher told); otherwise the status says that the game runs there, and nothing starts.
  void startGame(std::size_t row, const LauncherScreen& screen, std::optional<Error> unsaved,
                 bool takeOver);
  Result<std::filesystem::path> writeConf(const ScreenSizeOption& option,
                                          std::optional<PixelPoint> windowPosition,
                                          std::optional<std::filesystem::path> soundFont,
                                          bool hideJoystick) const;
  // A start that has its configuration file and its engine and waits for the support folder.
  struct PendingStart {
    std::uint64_t startNumber = 0;
    std::size_t row = 0;
    // The row as started (fullscreen's scaler for this screen).
    ScreenSizeOption option;
    std::filesystem::path configFile;
    std::filesystem::path executable;
    // The size choice that led to it and could not be saved, to be told with the outcome.
    std::optional<Error> unsaved;
    // Where DOSBox-X keeps its save states; absent for an engine that knows no such option.
    std::optional<std::filesystem::path> saveFolder = std::nullopt;
    // How the engine draws the game's picture.
    PictureSettings picture = {};
    // An emulator that another launcher plays is ended (the player asked to play here).
    bool takeOver = false;
    // Drive C has the support folder's drive-c over the game folder (DOSBox-X), where the player
    // may have written over the game's QLF.BAT or deleted it.
    bool overlaid = false;
    // The gamepad that the start binds in the mapper file, or why none is bound.
    std::optional<PadForStart> pad = std::nullopt;
    std::optional<Error> padProblem = std::nullopt;
  };
  // Takes the support folder's start lock and starts at once when nothing else runs there;
  // otherwise waits for it off the main thread (resumeStart).
  void beginStart(PendingStart start);
  // On the main thread, once the wait for start number `startNumber` has ended.
  void resumeStart(std::uint64_t startNumber, StartLock lock);
  // Starts the emulator under the start lock and shows the outcome.
  void finishStart(const PendingStart& start, StartLock lock);
  // Starts the emulator for `start` with the written configuration file: the outcome of a start.
  Result<std::unique_ptr<Task>> launchEmulator(const PendingStart& start);
  // Drops a start that waits, if any; answers whether there was one.
  bool cancelPendingStart();
  void showLaunchFailure(const Error& error);
  // Another launcher plays the game on the support folder: nothing was started.
  void showPlayedElsewhere();
  // The exit block, on the main thread, for the process of start number `startNumber`;
  // `takenOver`: another launcher ended it to play the game there.
  void processEnded(std::uint64_t startNumber, const ExitOutcome& outcome, bool takenOver);
  // On the main thread, for what the emulator of start number `startNumber` told of a save state
  // in `saveFolder`.
  void saveStateReported(std::uint64_t startNumber, const SaveStateReport& report,
                         const std::filesystem::path& saveFolder);
  // Asks the held process to end and lets go of it; its grace period follows it.
  void stopHeldProcess();
  // Sets the status text to `text` in the user's language.
  void show(const Message& text);
  // After a start: the pads looked for off the main thread, and what they mean for the running
  // game (padsFound, on the main thread).
  void lookForPads(const std::filesystem::path& supportFolder);
  void padsFound(const std::filesystem::path& supportFolder, std::vector<ConnectedPad> pads);
  // One item per row of sizeOptions, in order, then the saved row selected (which runs no action).
  void fillSizeChooser();

  // The screen of a start before the window, until the window is there, and the row started.
  std::optional<LauncherScreen> earlyScreen_;
  std::optional<std::int64_t> earlyRow_;

  // The line about the engine of the last start, and the note's sentence about its size, in the
  // user's language; shown once the window is there.
  std::string engineNote_;
  std::string sizeNote_;
  // The game window of the latest windowed start, where it was placed.
  std::optional<PixelRect> gameWindow_;
  // Both windows have been placed once; from then on the launcher stays where the player keeps it.
  bool windowsPlaced_ = false;

  // The shell's window, once handed in; the shell keeps it.
  WindowView* window_ = nullptr;
  std::unique_ptr<Task> process_;
  // Set once nothing of the emulator that `process_` runs is left, after its end.
  std::shared_ptr<std::atomic<bool>> processGone_;
  // The log of the emulator that `process_` runs, when one could be made: its first name and the
  // file, which later starts (of other launchers too) move down the kept names.
  struct ProcessLog {
    std::filesystem::path path;
    dev_t device = 0;
    ino_t inode = 0;
  };
  std::optional<ProcessLog> processLog_;
  // Why the emulator that `process_` runs has no log, when its folder was refused or could not be
  // made; a failure then says so.
  std::optional<Error> logFailure_;
  // Emulators that were asked to end and may not have yet; forgotten once they have.
  struct StoppingEmulator {
    std::unique_ptr<Task> task;
    std::shared_ptr<std::atomic<bool>> gone;
  };
  std::vector<StoppingEmulator> stopping_;
  StatusLine& status_;
  SizeChooser& sizePopup_;

  AppServices services_;
  // Counts the starts attempted, so that the end of a process that a later start replaced is
  // told apart from the end of the latest one.
  std::uint64_t startCount_ = 0;
  // The start that waits for the support folder, and the waits (the latest last; the others are
  // cancelled and end soon).
  std::optional<PendingStart> pending_;
  std::vector<std::unique_ptr<StartWait>> waits_;
  // The status shows the player's own size choice, made since the last start: the end of an
  // emulator that was asked to end does not replace it.
  bool choiceShown_ = false;
  // The status text shown last, and the running emulator's start's, which a note may follow.
  std::string shownText_;
  std::string runningText_;
  // The pads of the latest look in this run; before the first, the mapper file's last pad is
  // taken. The pad that the running emulator's start bound.
  std::optional<std::vector<ConnectedPad>> lastLook_;
  std::optional<PadForStart> boundPad_;
  std::optional<Error> padProblem_;
  std::unique_ptr<GamepadLook> look_;
};

}  // namespace quillfen
