#include "core/controller/app_delegate.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <thread>

#include "core/base/product.h"
#include "core/base/status_text.h"
#include "core/controller/emulator_failure.h"
#include "core/controller/save_state_status.h"
#include "core/controller/size_status_texts.h"
#include "core/controller/window_layout.h"
#include "core/emulator/emulator_command_line.h"
#include "core/emulator/emulator_config.h"
#include "core/emulator/emulator_environment.h"
#include "core/emulator/emulator_error_line.h"
#include "core/emulator/emulator_log.h"
#include "core/emulator/emulator_task.h"
#include "core/emulator/engine_kind.h"
#include "core/emulator/save_state_line.h"
#include "core/emulator/sound_font.h"
#include "core/places/emulator_lock.h"
#include "core/places/locations.h"
#include "core/places/odd_lock_entries.h"
#include "core/places/start_file.h"
#include "core/process/posix_io.h"

namespace quillfen {

namespace {

// The longest that an emulator asked to end takes to be gone: its group's grace period, then that
// of what it left behind and came back to the launcher, then that of what it started and holds
// its lock elsewhere, each with SIGKILL's own wait.
constexpr std::chrono::milliseconds kLongestEnd = 3 * kTerminationGrace + std::chrono::seconds(7);

// The launcher's window for placing it: as measured, or before that its content with a common
// frame; in view while its title bar and two lines of its status are.
LauncherFrame launcherFrame(std::optional<PixelSize> measured) {
  namespace layout = window_layout;
  constexpr std::int64_t lineHeight = 20;
  return {measured.value_or(PixelSize{layout::kContentWidth + kWindowFrame.width,
                                      layout::kContentHeight + kWindowFrame.height}),
          kWindowFrameTop + layout::kTopMargin + 2 * lineHeight};
}

}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::create(AppServices services, StatusLine& status,
                                                 SizeChooser& sizePopup) {
  return std::make_shared<AppDelegate>(PassKey{}, std::move(services), status, sizePopup);
}

AppDelegate::AppDelegate(PassKey, AppServices services, StatusLine& status, SizeChooser& sizePopup)
    : status_(status), sizePopup_(sizePopup), services_(std::move(services)) {
  if (services_.gamepads) {
    look_ = std::make_unique<GamepadLook>(services_.gamepads);
  }
  // TRANSLATORS: shown while the launcher starts the emulator; {name} is the game's name
  // ("Quillfen").
  show(Message("Starting {name}\u2026").with("name", product::kName));
}

AppDelegate::~AppDelegate() {
  cancelPendingStart();
  waits_.clear();
  process_.reset();
  finishStopping();
}

const Translator& AppDelegate::translator() const {
  return services_.translator ? *services_.translator : untranslated();
}

void AppDelegate::show(const Message& text) {
  shownText_ = text.in(translator());
  status_.setText(shownText_);
}

void AppDelegate::finishStopping() {
  // Each one gets SIGKILL at the end of its grace period, so this ends soon after it.
  for (const auto& stopping : stopping_) {
    stopping.task->waitUntilEnded(kLongestEnd);
  }
  stopping_.clear();
  // Also what an emulator that ended by itself left behind.
  if (services_.descendants) {
    services_.descendants->endAll(kTerminationGrace);
  }
}

void AppDelegate::start(const LauncherScreen& screen) {
  if (startCount_ > 0) {
    return;
  }
  startGame(screen, std::nullopt, false);
  // The chooser shows the size that runs; filled only with the window, it selects it then too.
  sizePopup_.selectItem(static_cast<std::int64_t>(startedRow_.value_or(0)));
}

void AppDelegate::showWindow(WindowView& window) {
  if (window_) {
    return;
  }
  // Before the window is kept: its screen is not known until it is shown.
  fillSizeChooser(startedRow_ ? static_cast<std::int64_t>(*startedRow_)
                              : selectedSizeIndex(LauncherScreen{}));
  window_ = &window;
  if (startCount_ == 0) {
    return window_->show();
  }
  // The notes of the start before the window: its engine, and what the player misses with it.
  showEngineNote();
  showSizeNote();
  // Beside the game's window, which was placed for a launcher of the usual size: this one as it
  // is, in the direction that it reads.
  if (gameWindow_) {
    if (const auto place =
            launcherPlaceBeside(gameWindow_->window, launcherFrame(window_->frameSize()),
                                gameWindow_->workArea, window_->readingDirection())) {
      window_->moveTo(*place);
    }
  }
  // The game's window, which may be there already, keeps the keyboard.
  window_->showWithoutFocus();
}

void AppDelegate::applicationDidFinishLaunching(WindowView& window) {
  showWindow(window);
  // Only a shown window is on a screen: with nothing stored, the first size depends on it. After
  // a start before the window there is nothing to ask it (its screen is a few X round trips).
  if (startCount_ == 0) {
    start(window.screen());
  }
}

void AppDelegate::stopForQuit() {
  cancelPendingStart();
  stopHeldProcess();
}

bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed() {
  stopForQuit();
  return true;
}

std::optional<pid_t> AppDelegate::gameProcessStarting() const {
  if (!process_ || !process_->isRunning() || pending_) {
    return std::nullopt;
  }
  return process_->processIdentifier();
}

LauncherScreen AppDelegate::launcherScreen() const {
  return window_ ? window_->screen() : LauncherScreen{};
}

std::int64_t AppDelegate::selectedSizeIndex(const LauncherScreen& screen) const {
  return quillfen::savedSizeIndex(*services_.preferences, screen.workArea);
}

AppDelegate::SizePick AppDelegate::pickSize(const LauncherScreen& screen, bool dosboxX) const {
  const auto row = static_cast<std::size_t>(selectedSizeIndex(screen));
  SizePick pick{row, sizeOptions()[row]};
  // DOSBox 0.74 draws fullscreen by the whole-number scaler that fills the screen, where there is
  // one; DOSBox-X by OpenGL, which fills it in every mode of the game.
  if (pick.option.fullscreen && screen.size && !dosboxX) {
    pick.option.scaler = fullscreenScaler(*screen.size).value_or(pick.option.scaler);
  }
  return pick;
}

Result<std::filesystem::path> AppDelegate::writeConf(const ScreenSizeOption& option,
                                                     std::optional<PixelPoint> windowPosition,
                                                     std::optional<std::filesystem::path> soundFont,
                                                     bool hideJoystick) const {
  return quillfen::writeConf(option, *services_.bundle, *services_.userFolders, windowPosition,
                             std::move(soundFont), hideJoystick);
}

void AppDelegate::stopHeldProcess() {
  // Kept until all of it has gone, which is after its child's end.
  std::erase_if(stopping_, [](const auto& stopping) { return stopping.gone->load(); });
  if (process_ && process_->isRunning()) {
    process_->terminate(kTerminationGrace);
    stopping_.push_back(StoppingEmulator{std::move(process_), std::move(processGone_)});
  }
  process_.reset();
  processGone_.reset();
}

void AppDelegate::playGame() {
  startGame(launcherScreen(), std::nullopt, true);
}

void AppDelegate::startGame(const LauncherScreen& screen, std::optional<Error> unsaved,
                            bool takeOver) {
  const std::uint64_t startNumber = ++startCount_;
  choiceShown_ = false;
  cancelPendingStart();
  stopHeldProcess();

  // Looked for first, as the configuration depends on it; a missing one is told after the file
  // is written, as ever.
  const auto executable = dosboxBinary(*services_.bundle, services_.installedPrograms.get());
  const bool dosboxX = executable && !isPlainDosbox(executable.value());
  const SizePick size = pickSize(screen, dosboxX);
  startedRow_ = size.row;
  // A window beside the launcher's, where places are known.
  std::optional<PixelPoint> place;
  gameWindow_.reset();
  if (!size.option.fullscreen) {
    place = placeTheWindows(size.row, screen);
  }
  setSizeNote(size.row, screen);
  showSizeNote();
  // Only DOSBox-X has a synthesiser of its own to play the SoundFont with.
  std::optional<std::filesystem::path> soundFont;
  if (dosboxX && services_.soundFontLocation) {
    soundFont = usableSoundFont(*services_.soundFontLocation);
  }
  // The pad seen last (looking for one now would hold up the start), for DOSBox-X's mapper.
  std::optional<PadForStart> pad;
  std::optional<Error> padProblem;
  bool hideJoystick = false;
  if (dosboxX && services_.gamepads) {
    if (auto map = installedGamepadMap(*services_.bundle); !map) {
      padProblem = map.error();
    } else if (const auto data = services_.userFolders->applicationSupportFolder()) {
      pad = padForStart(lastLook_, map.value(), data.value() / kProductFolderName);
      hideJoystick = pad && !map.value().gameUsesJoystick;
    }
  }
  const auto configFile = writeConf(size.option, place, soundFont, hideJoystick);
  if (!configFile) {
    return showLaunchFailure(configFile.error());
  }
  if (!executable) {
    return showLaunchFailure(executable.error());
  }
  // Before the game runs: with an engine that loses its saves, or no music, the player hears of
  // it first.
  const bool soundFontMissing = dosboxX && services_.soundFontLocation && !soundFont;
  const auto note = engineNote(executable.value(), soundFontMissing);
  engineNote_ = note ? note->in(translator()) : std::string();
  showEngineNote();
  PendingStart start{startNumber, size, configFile.value(), executable.value(), std::move(unsaved)};
  if (dosboxX) {
    start.saveFolder = configFile.value().parent_path() / kSaveFolderName;
    start.overlaid = true;
    start.pad = std::move(pad);
    start.padProblem = std::move(padProblem);
  }
  start.picture = PictureSettings{dosboxX, !product::kAspect};
  start.takeOver = takeOver;
  beginStart(std::move(start));
}

std::optional<PixelPoint> AppDelegate::placeTheWindows(std::size_t row,
                                                       const LauncherScreen& screen) {
  if (!screen.workAreaOrigin || !screen.workArea) {
    return std::nullopt;
  }
  const PixelRect area{*screen.workAreaOrigin, *screen.workArea};
  const PixelSize game = emulatorWindowSize(static_cast<std::int64_t>(row));
  const LauncherFrame launcher = launcherFrame(screen.launcherSize);
  std::optional<PixelRect> launcherPlace = screen.launcher;
  if (!windowsPlaced_) {
    // Before the player has had a say: both go where they are seen together. Before the window
    // exists, it goes beside the game's once it is there (showWindow).
    windowsPlaced_ = true;
    launcherPlace = firstLauncherPlace(game, launcher, area, screen.direction);
    if (launcherPlace && window_) {
      window_->moveTo(launcherPlace->origin);
    }
  }
  const PixelPoint place =
      gameWindowPlace(game, launcherPlace, launcher.statusBottom, area, screen.direction);
  gameWindow_ = PlacedGameWindow{PixelRect{place, game}, area};
  return place;
}

void AppDelegate::setSizeNote(std::size_t row, const LauncherScreen& screen) {
  sizeNote_.clear();
  // Only a window whose very picture is larger than the work area, so that the
  // sentence holds whatever frame the window manager gives it.
  const PixelSize window = emulatorWindowSize(static_cast<std::int64_t>(row));
  if (!sizeOptions()[row].fullscreen && screen.workArea &&
      (window.width - kWindowFrame.width > screen.workArea->width ||
       window.height - kWindowFrame.height > screen.workArea->height)) {
    const PixelSize named = screen.size.value_or(*screen.workArea);
    sizeNote_ =
        Message(
            // TRANSLATORS: the chosen size's game window does not fit the screen; the game still
            // starts at it. {scale} is the size's factor, such as "3×"; {screen} is the screen's
            // size in pixels, such as "1920 × 1080".
            "At {scale} the game window is larger than this screen ({screen}), so part of the game "
            "is off the screen.")
            .with("scale", std::to_string(row + 1) + "\u00d7")
            .with("screen", std::to_string(named.width) + " \u00d7 " + std::to_string(named.height))
            .in(translator());
  }
}

void AppDelegate::showEngineNote() {
  if (window_) {
    window_->showEngineNote(engineNote_);
  }
}

void AppDelegate::showSizeNote() {
  if (window_) {
    window_->showSizeNote(sizeNote_);
  }
}

void AppDelegate::showLaunchFailure(const Error& error) {
  // TRANSLATORS: {reason} is one of the launcher's error texts, or a system error.
  show(Message("Launch failed: {reason}").with("reason", describe(error, translator())));
}

void AppDelegate::showPlayedElsewhere() {
  // TRANSLATORS: another launcher window (of another login, say) plays the game on the same
  // files; {name} is the game's name ("Quillfen"), "Play" the button's, which ends the game
  // there and starts it here.
  show(Message("The game already runs in another {name} window. Click Play to play it here.")
           .with("name", product::kName));
}

void AppDelegate::beginStart(PendingStart start) {
  // Never two emulators on one drive C: ending what runs there, starting and recording the new
  // one are one step under the folder's start lock, which another launcher may hold right now.
  // This launcher's own emulators, asked to end a moment ago, are waited for too: one that
  // ignores SIGTERM still writes to drive C until the end of its grace period. Once they have
  // gone, a lock of theirs that is still held is a leftover like any other.
  const std::filesystem::path supportFolder = start.configFile.parent_path();
  auto taken = StartLock::tryTake(supportFolder);
  if (!taken) {
    return showLaunchFailure(taken.error());
  }
  std::optional<StartLock> lock = std::move(taken).value();
  std::vector<LeftoverEmulator> leftovers;
  std::vector<EmulatorGone> ending;
  for (const auto& stopping : stopping_) {
    if (!stopping.gone->load()) {
      ending.push_back(stopping.gone);
    }
  }
  // What an earlier emulator left behind and came back to the launcher is ended first.
  const bool leftBehind = services_.descendants && services_.descendants->reapEnded();
  if (!ending.empty() || leftBehind) {
    lock.reset();  // the folder is looked at afresh once they have gone
  } else if (lock) {
    leftovers = findLeftoverEmulators(supportFolder);
    if (leftovers.empty()) {
      return finishStart(start, std::move(*lock));
    }
    // Another launcher's game is never ended unasked; the player may take it over with Play.
    if (!start.takeOver && playedElsewhere(leftovers)) {
      return showPlayedElsewhere();
    }
  }
  // Ending what runs takes up to its grace period and more: never on the main thread.
  std::erase_if(waits_, [](const auto& wait) { return wait->finished(); });
  const std::uint64_t startNumber = start.startNumber;
  const bool takeOver = start.takeOver;
  pending_ = std::move(start);
  const auto post = [queue = services_.mainQueue,
                     controller = weak_from_this()](std::function<void(AppDelegate&)> step) {
    queue->post([controller, step = std::move(step)] {
      if (const auto self = controller.lock()) {
        step(*self);
      }
    });
  };
  // The handlers run on the wait's thread: they only post.
  StartWait::Handlers handlers;
  handlers.slow = [post, startNumber] {
    post([startNumber](AppDelegate& self) {
      if (self.pending_ && self.pending_->startNumber == startNumber) {
        // TRANSLATORS: shown while a start waits until a DOSBox that still runs on the same game
        // (left by an earlier run, or started by another Quillfen window) has ended.
        self.show(Message("Waiting for another DOSBox to end\u2026"));
      }
    });
  };
  handlers.ready = [post, startNumber](StartLock ready) {
    auto held = std::make_shared<StartLock>(std::move(ready));
    post([startNumber, held](AppDelegate& self) {
      self.resumeStart(startNumber, std::move(*held));
    });
  };
  handlers.playedElsewhere = [post, startNumber] {
    post([startNumber](AppDelegate& self) {
      if (self.pending_ && self.pending_->startNumber == startNumber) {
        self.pending_.reset();
        self.showPlayedElsewhere();
      }
    });
  };
  handlers.failed = [post, startNumber](const Error& error) {
    post([startNumber, error](AppDelegate& self) {
      if (self.pending_ && self.pending_->startNumber == startNumber) {
        self.pending_.reset();
        self.showLaunchFailure(error);
      }
    });
  };
  StartWait::Plan plan{supportFolder,        std::move(ending), std::move(lock),
                       std::move(leftovers), kTerminationGrace, takeOver,
                       services_.descendants};
  waits_.push_back(std::make_unique<StartWait>(std::move(plan), std::move(handlers)));
}

void AppDelegate::resumeStart(std::uint64_t startNumber, StartLock lock) {
  if (!pending_ || pending_->startNumber != startNumber) {
    return;  // dropped meanwhile; the lock goes with this call
  }
  const PendingStart start = std::move(*pending_);
  pending_.reset();
  finishStart(start, std::move(lock));
}

bool AppDelegate::cancelPendingStart() {
  for (const auto& wait : waits_) {
    wait->cancel();
  }
  const bool had = pending_.has_value();
  pending_.reset();
  return had;
}

void AppDelegate::finishStart(const PendingStart& start, StartLock /*lock*/) {
  // The start lock goes when this returns, with the emulator recorded in its lock file.
  auto task = launchEmulator(start);
  if (!task) {
    return showLaunchFailure(task.error());
  }
  process_ = std::move(task).value();
  const ScreenSizeOption& row = start.size.option;
  const Message running = start.unsaved
                              ? runningUnsavedText(row, describe(*start.unsaved, translator()))
                              : runningText(row);
  const auto followedBy = [this](std::string status, const std::string& note) {
    return Message(
               // TRANSLATORS: a status, then a note that follows it; keep the space between them,
               // or what your language puts between two sentences.
               "{status} {note}")
        .with("status", std::move(status))
        .with("note", note)
        .in(translator());
  };
  std::string text = running.in(translator());
  // What the start left alone in the support folder, which the player may want to look at.
  const auto odd = oddLockEntries(start.configFile.parent_path());
  if (!odd.empty()) {
    // Any bytes may stand in the entry's name: it is cleaned as a reason is.
    const std::string name = cleanedReason(translator().displayFileName(odd.front().string()));
    text = followedBy(std::move(text), Message(
                                           // TRANSLATORS: {path} is a file or folder named as the
                                           // launcher's lock files are (".emulator-…") in its
                                           // support folder, which is not one of them.
                                           "{path} is not a lock file of yours and was left alone.")
                                           .with("path", name)
                                           .in(translator()));
  }
  runningText_ = text;
  if (padProblem_) {
    text = followedBy(std::move(text),
                      gamepadNotBoundNote(*padProblem_, translator()).in(translator()));
  }
  shownText_ = text;
  status_.setText(text);
  if (start.overlaid) {
    lookForPads(start.configFile.parent_path());
  }
}

void AppDelegate::lookForPads(const std::filesystem::path& supportFolder) {
  if (!look_) {
    return;
  }
  // Runs on the look's thread: only posts.
  look_->start([queue = services_.mainQueue, controller = weak_from_this(),
                supportFolder](std::vector<ConnectedPad> pads) {
    queue->post([controller, supportFolder, pads = std::move(pads)]() mutable {
      if (const auto self = controller.lock()) {
        self->padsFound(supportFolder, std::move(pads));
      }
    });
  });
}

void AppDelegate::padsFound(const std::filesystem::path& supportFolder,
                            std::vector<ConnectedPad> pads) {
  lastLook_ = std::move(pads);
  std::optional<ConnectedPad> first;
  for (const auto& pad : *lastLook_) {
    if (pad.index == 0) {
      first = pad;
    }
  }
  // For the next run's first start, which has not looked yet.
  rememberPad(supportFolder, first);
  // Told only while the running game's status is still shown.
  if (!process_ || !process_->isRunning() || shownText_ != runningText_ || padProblem_) {
    return;
  }
  const auto map = installedGamepadMap(*services_.bundle);
  if (!map) {
    return;
  }
  const auto found = padFromLook(*lastLook_, map.value());
  if (const auto note = gamepadNote(boundPad_, found, supportFolder, translator())) {
    shownText_ = Message("{status} {note}")
                     .with("status", runningText_)
                     .with("note", *note)
                     .in(translator());
    status_.setText(shownText_);
  }
}

Result<std::unique_ptr<Task>> AppDelegate::launchEmulator(const PendingStart& start) {
  // Every start runs the game's own QLF.BAT: a copy of the player's on drive C, or the record of
  // its deletion there, would hide it at every start to come, the install's updates included.
  // Put aside while no emulator runs on drive C (the start lock is held).
  StartFileRestored restored;
  if (start.overlaid) {
    auto done = restoreGameStartFile(start.configFile.parent_path());
    if (!done) {
      return done.error();
    }
    restored = std::move(done).value();
  }
  std::string restoredLines;
  for (const auto& line : restoredStartFileLines(restored)) {
    restoredLines += line.in(translator()) + "\n";
  }
  auto created = EmulatorLock::create(start.configFile.parent_path());
  if (!created) {
    return created.error();
  }
  // Shared with the termination handler, which removes the file once the emulator has ended.
  const auto lock = std::make_shared<EmulatorLock>(std::move(created).value());
  auto gone = std::make_shared<std::atomic<bool>>(false);

  auto task = emulatorTask(start.executable);
  task->setArguments(
      emulatorArguments(start.size.option, start.configFile, start.picture, start.saveFolder));
  // The pad's binds go into the mapper file while no emulator runs on the support folder; a file
  // that cannot take them is kept as it is, and the game starts without them.
  std::optional<Error> padProblem = start.padProblem;
  bool padBound = false;
  if (start.pad) {
    if (auto bound = bindPadForStart(*start.pad, start.configFile.parent_path())) {
      padBound = true;
    } else {
      padProblem = bound.error();
    }
  }
  task->setEnvironment(emulatorEnvironment(
      services_.emulatorEnvironment ? *services_.emulatorEnvironment : processEnvironment(),
      start.size.option, start.picture, services_.emulatorWindowClass, padBound));
  task->setInheritedDescriptor(lock->descriptor());
  task->setErrorLineFilter(emulatorErrorLine);
  // DOSBox-X tells of a save state only in its log. On the tee's thread: the line is only looked
  // at, and what it says (a kind and a slot's number, nothing of its text) posted.
  if (start.saveFolder) {
    task->setErrorLineWatcher([queue = services_.mainQueue, controller = weak_from_this(),
                               startNumber = start.startNumber,
                               folder = *start.saveFolder](std::string_view line) {
      if (const auto report = saveStateReport(line)) {
        queue->post([controller, startNumber, report = *report, folder] {
          if (const auto self = controller.lock()) {
            self->saveStateReported(startNumber, report, folder);
          }
        });
      }
    });
  }
  // Its output is kept for the player to read; without a log it goes where the launcher's goes,
  // and the start goes on.
  std::optional<ProcessLog> logPath;
  std::optional<Error> logFailure;
  if (const auto folder = services_.userFolders->logFolder()) {
    if (auto log = openEmulatorLog(folder.value() / kProductFolderName)) {
      EmulatorLog opened = std::move(log).value();
      // The launcher's own lines come first, and count towards the start's share.
      const std::size_t told = std::min(restoredLines.size(), kLogBytesPerStart);
      writeAll(opened.file.get(), std::string_view(restoredLines).substr(0, told));
      task->setErrorLog(std::move(opened.file), kLogBytesPerStart - told);
      logPath = ProcessLog{std::move(opened.path), opened.device, opened.inode};
    } else {
      logFailure = log.error();
    }
  }
  if (!logPath) {
    writeAll(STDERR_FILENO, restoredLines);
  }
  // Runs on the task's waiter thread: touches nothing of the controller, only posts. The lock file
  // goes before the end is told, so that no start or quit after it finds it.
  task->setTerminationHandler([queue = services_.mainQueue, controller = weak_from_this(),
                               startNumber = start.startNumber, lock, gone,
                               descendants = services_.descendants](const ExitOutcome& outcome) {
    // Stopped or replaced: what it started outside its group ends with it, as a leftover would
    // at the next start. What came back to the launcher (a program that left its session, even
    // one that shows nobody its descriptors) first, then what else holds its lock.
    if (descendants) {
      if (outcome.requested) {
        descendants->endAll(kTerminationGrace);
      } else {
        descendants->reapEnded();
      }
    }
    if (outcome.requested) {
      lock->endHolders(kTerminationGrace);
    }
    const bool takenOver = !outcome.requested && lock->takenOver();
    lock->removeWhenFree();
    // Before the end is told: a start after it never waits for it.
    gone->store(true);
    queue->post([controller, startNumber, outcome, takenOver] {
      if (const auto self = controller.lock()) {
        self->processEnded(startNumber, outcome, takenOver);
      }
    });
  });
  auto launched = services_.descendants ? services_.descendants->launch(*task) : task->launch();
  if (!launched) {
    return launched.error();  // the unused lock file goes with the handler
  }
  lock->started(task->processIdentifier());
  boundPad_ = padBound ? start.pad : std::nullopt;
  padProblem_ = std::move(padProblem);
  processLog_ = std::move(logPath);
  logFailure_ = std::move(logFailure);
  processGone_ = std::move(gone);
  return task;
}

namespace {

Message stoppedText() {
  // TRANSLATORS: the emulator has ended without an error; "Play" is the button's name.
  return Message("DOSBox stopped. Click Play to launch again.");
}

}  // namespace

void AppDelegate::processEnded(std::uint64_t startNumber, const ExitOutcome& outcome,
                               bool takenOver) {
  // A later start has replaced this process: its end must neither overwrite that start's status
  // text nor forget the process that the start holds now.
  if (startNumber != startCount_) {
    return;
  }
  // An emulator that was asked to end ended as asked, whatever its status; one that ended by
  // itself with a failure says why. What the player chose after asking it to end stays shown.
  if (outcome.requested && choiceShown_) {
    process_.reset();
    return;
  }
  if (takenOver) {
    // TRANSLATORS: another launcher window (of another login, say) has ended the game here to
    // play it there; {name} is the game's name ("Quillfen"), "Play" the button's.
    show(Message("Another {name} window has taken over the game. Click Play to play it here.")
             .with("name", product::kName));
  } else if (outcome.requested || !outcome.failed()) {
    show(stoppedText());
  } else {
    // The name that holds this start's output now: another launcher's start may have moved it.
    const auto log =
        processLog_ ? currentLogPath(processLog_->path, processLog_->device, processLog_->inode)
                    : std::nullopt;
    show(emulatorFailureText(outcome, log,
                             logFailure_
                                 ? std::optional<std::string>(describe(*logFailure_, translator()))
                                 : std::nullopt));
  }
  process_.reset();
}

void AppDelegate::saveStateReported(std::uint64_t startNumber, const SaveStateReport& report,
                                    const std::filesystem::path& saveFolder) {
  // Only the emulator that plays now: not one that a later start replaced or that was stopped,
  // nor one whose end has been told (what it started may still write to its output).
  if (startNumber != startCount_ || !process_) {
    return;
  }
  show(saveStateText(report, saveFolder));
}

void AppDelegate::fillSizeChooser(std::int64_t row) {
  for (const auto& option : sizeOptions()) {
    sizePopup_.addItem(chooserTitle(option, translator()));
  }
  sizePopup_.selectItem(row);
}

void AppDelegate::stopGame() {
  stopHeldProcess();
  // What an emulator that ended by itself left behind goes too, also when it ended just before
  // (its end not yet told, it seemed to run, and its handler ends nothing); what one asked to end
  // now leaves goes with it. Off the main thread, as it may take its grace period.
  if (const auto descendants = services_.descendants; descendants && descendants->reapEnded()) {
    try {
      std::thread([descendants] { descendants->endAll(kTerminationGrace); }).detach();
    } catch (const std::system_error&) {
      // No thread: the next start or quit ends them.
    }
  }
  // A start that waited for the folder ends here; nothing else would tell it.
  if (cancelPendingStart()) {
    show(stoppedText());
  }
}

void AppDelegate::screenSizeChanged() {
  const StoredSize saved = storeSizeIndex(*services_.preferences, sizePopup_.selectedIndex());
  if (!saved.stored) {
    return;
  }
  // The choice read back, held for this run even when the save failed; then the outcome says so,
  // with the reason.
  const LauncherScreen screen = launcherScreen();
  const auto row = static_cast<std::size_t>(selectedSizeIndex(screen));
  const ScreenSizeOption& option = sizeOptions()[row];
  if ((process_ && process_->isRunning()) || pending_) {
    show(applyingText(option));
    return startGame(screen, saved.saveFailure, true);
  }
  choiceShown_ = true;
  setSizeNote(row, screen);
  showSizeNote();
  if (saved.saveFailure) {
    show(setUnsavedText(option, describe(*saved.saveFailure, translator())));
  } else {
    show(setText(option));
  }
}

}  // namespace quillfen
