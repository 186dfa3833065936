// The launcher's texts in the user's language: the build's own catalogues, installed in an
// install's share/locale and looked up there by gettext, as the launcher does; the controller
// runs with the stand-in emulator.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "core/base/launcher_error.h"
#include "core/controller/app_delegate.h"
#include "core/controller/emulator_failure.h"
#include "platform/linux/gettext_translator.h"
#include "platform/linux/terminal_text.h"
#include "tests/support/controller_harness.h"
#include "tests/support/launcher_install.h"
#include "tests/support/test_support.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using Text = std::function<std::string(const std::string&)>;
using Text2 = std::function<std::string(const std::string&, const std::string&)>;

// Each title is the factor and the 640 × 480 picture times that factor: 4 × 640 = 2560 and 4 × 480
// = 1920. In the chooser, the item with index n is the size n + 1, so choose(3) below picks this
// one.
const std::string k4x = "4\u00d7 \u2014 2560 \u00d7 1920";
const std::string k3x = "3\u00d7 \u2014 1920 \u00d7 1440";
const std::string k1x = "1\u00d7 \u2014 640 \u00d7 480";
// Hebrew keeps left-to-right values (sizes, paths, the emulator's English) in isolates, and a
// value in either direction (a reason) in a first-strong isolate.
std::string ltr(const std::string& value) {
  // U+2066 opens the isolate and U+2069 closes it. The statuses are compared character by
  // character, so an expected text needs these invisible marks in the same places as the
  // catalogue's.
  return "\u2066" + value + "\u2069";
}
std::string either(const std::string& value) {
  // U+2068 takes its direction from the first strong letter inside, so a Hebrew reason reads right
  // to left and an English one left to right in the same slot.
  return "\u2068" + value + "\u2069";
}

// What the status line says in one language; the values are put in by the test.
struct StatusTexts {
  // The tables below fill this struct by position. A field that is added, removed or moved has to
  // change in the same place in the English, German, French and Hebrew tables, and two neighbours
  // of the same type can be swapped without an error from the compiler.
  const char* name;
  std::optional<std::string> language;  // LANGUAGE; absent: unset
  std::string locale;                   // LANG
  std::string starting;
  Text running;
  std::string stopped;
  Text applying;
  Text sizeSet;
  Text2 exitWithLog;     // (status, the log's path)
  Text2 exitWithLine;    // (status, line)
  Text2 signalWithLine;  // (signal name, line), signal 11
  Text2 signalWithLog;   // (signal name, the log's path), signal 11
  Text launchFailed;     // (reason)
  Text2 cannotStart;     // (path, reason)
  Text missingFile;      // (path)
  // The start and end of the texts for a size that could not be saved (the system's reason
  // between them), and the prefix of what was tried.
  Text notSavedIdleStart;
  // Starts right after the system's reason, so it holds whatever closes that reason as well as the
  // sentence that follows: a full stop in English, a closing isolate and a full stop in Hebrew.
  std::string notSavedIdleEnd;
  Text notSavedRunningStart;
  Text cannotCreateFolder;
  // Fullscreen, in the chooser and in its own sentences.
  std::string fullscreen;
  std::string fullscreenRunning;
  std::string fullscreenSet;
  std::string fullscreenApplying;
  // What DOSBox-X said of a save state: (the slot), and (the save folder) for a failed save.
  Text stateSaved;
  Text stateLoaded;
  Text emptySlot;
  Text saveFailed;
  // The system's English reason or signal name as the status shows it: the C library's own
  // words where it has the language, else the catalogue's.
  Text systemWords = [](const std::string& english) { return english; };
};

// Kept apart from the table because the test of a missing catalogue entry expects this same
// sentence in the middle of German ones.
const std::string kEnglishStop = "DOSBox stopped. Click Play to launch again.";
// A function and not a constant, since the same English texts are expected under several pairs of
// LANGUAGE and locale.
StatusTexts english(const char* name, std::optional<std::string> language, std::string locale) {
  // The last field is left out, so it keeps its default and returns the system's words unchanged.
  // The German and French tables do the same.
  return {
      name,
      std::move(language),
      std::move(locale),
      "Starting Quillfen\u2026",
      [](auto& s) { return "Running at " + s + " \u2014 play in the game window."; },
      kEnglishStop,
      [](auto& s) { return "Applying " + s + " \u2014 restarting DOSBox\u2026"; },
      [](auto& s) { return "Screen size set to " + s + ". Click Play when ready."; },
      [](auto& n, auto& log) {
        return "DOSBox stopped with an error (exit status " + n + "). Its full log is in " + log +
               ". Click Play to launch again.";
      },
      [](auto& n, auto& line) {
        return "DOSBox stopped with an error (exit status " + n + "): " + line +
               ". Click Play to launch again.";
      },
      [](auto& signal, auto& line) {
        // The number is written out because these two texts are used only for the crash ending,
        // whose signal name the test takes from SIGSEGV, 11 on Linux.
        return "DOSBox stopped with an error (signal 11, " + signal + "): " + line +
               ". Click Play to launch again.";
      },
      [](auto& signal, auto& log) {
        return "DOSBox stopped with an error (signal 11, " + signal + "). Its full log is in " +
               log + ". Click Play to launch again.";
      },
      [](auto& r) { return "Launch failed: " + r; },
      [](auto& p, auto& r) { return "Cannot start " + p + ": " + r; },
      [](auto& p) { return "Missing " + p; },
      [](auto& s) { return "Screen size set to " + s + " for this run; it could not be saved: "; },
      ". Click Play when ready.",
      [](auto& s) {
        // Ends with a colon and a space because the failed step is put straight after it: "...
        // could not be saved: " and then "Cannot create folder /p: ", with the system's reason
        // last.
        return "Running at " + s + " \u2014 play in the game window. The size could not be saved: ";
      },
      [](auto& p) { return "Cannot create folder " + p + ": "; },
      "Fullscreen",
      "Running at fullscreen (desktop) \u2014 play in the game window.",
      "Screen size set to fullscreen (desktop). Click Play when ready.",
      "Applying fullscreen (desktop) \u2014 restarting DOSBox\u2026",
      [](auto& n) {
        return "Game state saved in slot " + n + ". DOSBox's host key (normally F12) + L loads it.";
      },
      [](auto& n) {
        return "Game state loaded from slot " + n +
               ". DOSBox's host key (normally F12) + L loads it again.";
      },
      [](auto& n) {
        return "Slot " + n +
               " holds no saved game state. DOSBox's host key (normally F12) + S "
               "saves one.";
      },
      [](auto& p) { return "DOSBox could not save the game state in " + p + "."; },
  };
}

// Begins with a space, so it can follow a sentence that has already ended in its full stop.
const std::string kGermanAgain = " Klicken Sie auf \u201eSpielen\u201c, um es erneut zu starten.";
const StatusTexts kGerman{
    "German",
    "de",
    "C.UTF-8",
    "Quillfen wird gestartet \u2026",
    [](auto& s) {
      // German needs other words around the size than the fullscreen sentence does, which is why
      // fullscreen has sentences of its own and is not put in as a value here.
      return "L\u00e4uft in der Gr\u00f6\u00dfe " + s + ". Spielen Sie im Spielfenster.";
    },
    "DOSBox wurde beendet." + kGermanAgain,
    [](auto& s) {
      return "Gr\u00f6\u00dfe " + s + " wird \u00fcbernommen. DOSBox wird neu gestartet \u2026";
    },
    [](auto& s) {
      return "Anzeigegr\u00f6\u00dfe auf " + s +
             " gesetzt. Klicken Sie auf \u201eSpielen\u201c, wenn Sie bereit sind.";
    },
    [](auto& n, auto& log) {
      return "DOSBox wurde mit einem Fehler beendet (Exit-Status " + n +
             "). Das vollst\u00e4ndige Protokoll steht in " + log + "." + kGermanAgain;
    },
    [](auto& n, auto& line) {
      return "DOSBox wurde mit einem Fehler beendet (Exit-Status " + n + "): " + line + "." +
             kGermanAgain;
    },
    [](auto& signal, auto& line) {
      return "DOSBox wurde mit einem Fehler beendet (Signal 11, " + signal + "): " + line + "." +
             kGermanAgain;
    },
    [](auto& signal, auto& log) {
      return "DOSBox wurde mit einem Fehler beendet (Signal 11, " + signal +
             "). Das vollst\u00e4ndige Protokoll steht in " + log + "." + kGermanAgain;
    },
    [](auto& r) { return "Start fehlgeschlagen: " + r; },
    [](auto& p, auto& r) { return p + " kann nicht gestartet werden: " + r; },
    [](auto& p) { return p + " fehlt"; },
    [](auto& s) {
      return "Anzeigegr\u00f6\u00dfe " + s +
             " gilt bis zum Beenden des Starters; sie konnte nicht gespeichert werden: ";
    },
    ". Klicken Sie auf \u201eSpielen\u201c, wenn Sie bereit sind.",
    [](auto& s) {
      return "L\u00e4uft in der Gr\u00f6\u00dfe " + s +
             ". Spielen Sie im Spielfenster. Die Gr\u00f6\u00dfe konnte nicht gespeichert "
             "werden: ";
    },
    [](auto& p) { return "Ordner " + p + " kann nicht angelegt werden: "; },
    "Vollbild",
    "L\u00e4uft im Vollbild. Spielen Sie im Spielfenster.",
    "Anzeigegr\u00f6\u00dfe auf Vollbild gesetzt. Klicken Sie auf \u201eSpielen\u201c, wenn Sie "
    "bereit sind.",
    "Vollbild wird \u00fcbernommen. DOSBox wird neu gestartet \u2026",
    [](auto& n) {
      return "Spielzustand in Slot " + n +
             " gespeichert. Die Host-Taste von DOSBox (normalerweise F12) + L l\u00e4dt ihn.";
    },
    [](auto& n) {
      return "Spielzustand aus Slot " + n +
             " geladen. Die Host-Taste von DOSBox (normalerweise F12) + L l\u00e4dt ihn erneut.";
    },
    [](auto& n) {
      return "In Slot " + n +
             " ist kein Spielzustand gespeichert. Die Host-Taste von DOSBox (normalerweise F12) + "
             "S speichert einen.";
    },
    [](auto& p) { return "DOSBox konnte den Spielzustand nicht in " + p + " speichern."; },
};

// U+00A0 keeps the French quotation marks on the same line as the word they enclose. A plain space
// in its place looks the same in a failure report but makes the comparison fail.
const std::string kFrenchAgain = " Cliquez sur \u00ab\u00a0Jouer\u00a0\u00bb pour le relancer.";
// Begins with the full stop, so it serves both after a size and, as it stands, after the system's
// reason when a size could not be saved.
const std::string kFrenchPlay = ". Cliquez sur \u00ab\u00a0Jouer\u00a0\u00bb pour lancer le jeu.";
const StatusTexts kFrench{
    "French",
    "fr",
    "C.UTF-8",
    "D\u00e9marrage de Quillfen\u2026",
    [](auto& s) {
      return "Lanc\u00e9 \u00e0 la taille " + s + ". Jouez dans la fen\u00eatre du jeu.";
    },
    "DOSBox s\u2019est arr\u00eat\u00e9." + kFrenchAgain,
    [](auto& s) { return "Passage \u00e0 la taille " + s + ". Red\u00e9marrage de DOSBox\u2026"; },
    [](auto& s) { return "Taille d\u2019affichage r\u00e9gl\u00e9e sur " + s + kFrenchPlay; },
    [](auto& n, auto& log) {
      return "DOSBox s\u2019est arr\u00eat\u00e9 sur une erreur (code de sortie " + n +
             "). Son journal complet se trouve dans " + log + "." + kFrenchAgain;
    },
    [](auto& n, auto& line) {
      // The colon has a no-break space before it here, and so has each French text below that puts
      // a reason after a colon.
      return "DOSBox s\u2019est arr\u00eat\u00e9 sur une erreur (code de sortie " + n +
             ")\u00a0: " + line + "." + kFrenchAgain;
    },
    [](auto& signal, auto& line) {
      return "DOSBox s\u2019est arr\u00eat\u00e9 sur une erreur (signal 11, " + signal +
             ")\u00a0: " + line + "." + kFrenchAgain;
    },
    [](auto& signal, auto& log) {
      return "DOSBox s\u2019est arr\u00eat\u00e9 sur une erreur (signal 11, " + signal +
             "). Son journal complet se trouve dans " + log + "." + kFrenchAgain;
    },
    [](auto& r) { return "\u00c9chec du lancement\u00a0: " + r; },
    [](auto& p, auto& r) { return "Impossible de d\u00e9marrer " + p + "\u00a0: " + r; },
    [](auto& p) { return p + " est introuvable"; },
    [](auto& s) {
      return "Taille d\u2019affichage r\u00e9gl\u00e9e sur " + s +
             " pour cette session\u00a0; elle n\u2019a pas pu \u00eatre enregistr\u00e9e\u00a0: ";
    },
    kFrenchPlay,
    [](auto& s) {
      return "Lanc\u00e9 \u00e0 la taille " + s +
             ". Jouez dans la fen\u00eatre du jeu. La taille n\u2019a pas pu \u00eatre "
             "enregistr\u00e9e\u00a0: ";
    },
    [](auto& p) { return "Impossible de cr\u00e9er le dossier " + p + "\u00a0: "; },
    "Plein \u00e9cran",
    "Lanc\u00e9 en plein \u00e9cran. Jouez dans la fen\u00eatre du jeu.",
    "Taille d\u2019affichage r\u00e9gl\u00e9e sur plein \u00e9cran" + kFrenchPlay,
    "Passage en plein \u00e9cran. Red\u00e9marrage de DOSBox\u2026",
    [](auto& n) {
      return "\u00c9tat du jeu enregistr\u00e9 dans l\u2019emplacement " + n +
             ". La touche h\u00f4te de DOSBox (normalement F12) + L le charge.";
    },
    [](auto& n) {
      return "\u00c9tat du jeu charg\u00e9 depuis l\u2019emplacement " + n +
             ". La touche h\u00f4te de DOSBox (normalement F12) + L le charge de nouveau.";
    },
    [](auto& n) {
      return "L\u2019emplacement " + n +
             " ne contient aucun \u00e9tat du jeu enregistr\u00e9. La touche h\u00f4te de DOSBox "
             "(normalement F12) + S en enregistre un.";
    },
    [](auto& p) {
      return "DOSBox n\u2019a pas pu enregistrer l\u2019\u00e9tat du jeu dans " + p + ".";
    },
};

// Begins with a space, like its German and French counterparts, to follow a full stop.
const std::string kHebrewAgain =
    " \u05d9\u05e9 \u05dc\u05dc\u05d7\u05d5\u05e5 \u05e2\u05dc \u201e\u05d4\u05e4\u05e2\u05dc"
    "\u05d4\u201d \u05db\u05d3\u05d9 \u05dc\u05d4\u05e4\u05e2\u05d9\u05dc \u05d0\u05d5\u05ea\u05d5 "
    "\u05e9\u05d5\u05d1.";
// Has no closing punctuation, because the exit status or the signal follows in parentheses.
const std::string kHebrewError =
    "DOSBox \u05e0\u05e2\u05e6\u05e8 \u05d1\u05e9\u05dc \u05e9\u05d2\u05d9\u05d0\u05d4";
// "The full log is in ", before the path.
const std::string kHebrewFullLog =
    " \u05d4\u05d9\u05d5\u05de\u05df \u05d4\u05de\u05dc\u05d0 \u05e0\u05de\u05e6\u05d0 "
    "\u05d1\u05be";
const std::string kHebrewRunning = "\u05e4\u05d5\u05e2\u05dc \u05d1\u05d2\u05d5\u05d3\u05dc ";
const std::string kHebrewPlayHere =
    ". \u05d0\u05e4\u05e9\u05e8 \u05dc\u05e9\u05d7\u05e7 \u05d1\u05d7\u05dc\u05d5\u05df "
    "\u05d4\u05de\u05e9\u05d7\u05e7.";
// Ends in a maqaf, U+05BE, which joins the preposition to the size after it; no space may come
// between them.
const std::string kHebrewSizeSetTo =
    "\u05d2\u05d5\u05d3\u05dc \u05d4\u05ea\u05e6\u05d5\u05d2\u05d4 \u05e0\u05e7\u05d1\u05e2 "
    "\u05dc\u05be";
const std::string kHebrewWhenReady =
    ". \u05d9\u05e9 \u05dc\u05dc\u05d7\u05d5\u05e5 \u05e2\u05dc \u201e\u05d4\u05e4\u05e2\u05dc"
    "\u05d4\u201d \u05db\u05e9\u05de\u05d5\u05db\u05e0\u05d9\u05dd.";
// Ends in a space and lacks its object, which the two texts that use it add: "it" after the chosen
// size, "the size" after the running game.
const std::string kHebrewCouldNotSave =
    "\u05dc\u05d0 \u05e0\u05d9\u05ea\u05df \u05d4\u05d9\u05d4 \u05dc\u05e9\u05de\u05d5\u05e8 ";
// "Pressing L together with DOSBox's host key (normally F12) ", after the slot's sentence.
const std::string kHebrewWithL =
    " \u05d4\u05e7\u05e9\u05d4 \u05e2\u05dc L \u05d9\u05d7\u05d3 \u05e2\u05dd \u05de\u05e7\u05e9 "
    "\u05d4\u05de\u05d0\u05e8\u05d7 \u05e9\u05dc DOSBox (\u05d1\u05d3\u05e8\u05da "
    "\u05db\u05dc\u05dc \u2066F12\u2069) ";
// The pieces above must stay above this table. Constants of one source file are initialised from
// top to bottom, and some fields join those strings while the table is built; the lambdas read
// them only when they are called.
const StatusTexts kHebrew{
    "Hebrew",
    "he",
    "C.UTF-8",
    "Quillfen \u05de\u05d5\u05e4\u05e2\u05dc\u2026",
    [](auto& s) { return kHebrewRunning + ltr(s) + kHebrewPlayHere; },
    "DOSBox \u05e0\u05e2\u05e6\u05e8." + kHebrewAgain,
    [](auto& s) {
      return "\u05e2\u05d5\u05d1\u05e8 \u05dc\u05d2\u05d5\u05d3\u05dc " + ltr(s) +
             ". DOSBox \u05de\u05d5\u05e4\u05e2\u05dc \u05de\u05d7\u05d3\u05e9\u2026";
    },
    [](auto& s) { return kHebrewSizeSetTo + ltr(s) + kHebrewWhenReady; },
    [](auto& n, auto& log) {
      // The exit status stands bare, while the path is isolated. Without isolation, its slashes
      // and the full stop after it would take their places from the Hebrew around them.
      return kHebrewError + " (\u05e7\u05d5\u05d3 \u05d9\u05e6\u05d9\u05d0\u05d4 " + n + ")." +
             kHebrewFullLog + ltr(log) + "." + kHebrewAgain;
    },
    [](auto& n, auto& line) {
      return kHebrewError + " (\u05e7\u05d5\u05d3 \u05d9\u05e6\u05d9\u05d0\u05d4 " + n +
             "): " + ltr(line) + "." + kHebrewAgain;
    },
    [](auto& signal, auto& line) {
      // The two values are marked differently: the signal's name may be Hebrew or the system's
      // English, while the emulator's line is shown as left-to-right text.
      return kHebrewError + " (\u05d0\u05d5\u05ea 11, " + either(signal) + "): " + ltr(line) + "." +
             kHebrewAgain;
    },
    [](auto& signal, auto& log) {
      return kHebrewError + " (\u05d0\u05d5\u05ea 11, " + either(signal) + ")." + kHebrewFullLog +
             ltr(log) + "." + kHebrewAgain;
    },
    [](auto& r) {
      return "\u05d4\u05d4\u05e4\u05e2\u05dc\u05d4 \u05e0\u05db\u05e9\u05dc\u05d4: " + either(r);
    },
    [](auto& p, auto& r) {
      return "\u05dc\u05d0 \u05e0\u05d9\u05ea\u05df \u05dc\u05d4\u05e4\u05e2\u05d9\u05dc "
             "\u05d0\u05ea " +
             ltr(p) + ": " + either(r);
    },
    [](auto& p) { return "\u05d4\u05e0\u05ea\u05d9\u05d1 " + ltr(p) + " \u05d7\u05e1\u05e8"; },
    [](auto& s) {
      // Opens a first-strong isolate that is not closed here: the system's reason comes next, and
      // the field after this one begins with the closing U+2069.
      return kHebrewSizeSetTo + ltr(s) +
             " \u05e2\u05d3 \u05dc\u05e1\u05d2\u05d9\u05e8\u05ea \u05d4\u05de\u05e9\u05d2\u05e8; " +
             kHebrewCouldNotSave + "\u05d0\u05d5\u05ea\u05d5: \u2068";
    },
    "\u2069" + kHebrewWhenReady,
    [](auto& s) {
      // This isolate stays open too. The test compares only the start of this status, so its
      // closing mark appears in no expected text.
      return kHebrewRunning + ltr(s) + kHebrewPlayHere + " " + kHebrewCouldNotSave +
             "\u05d0\u05ea \u05d4\u05d2\u05d5\u05d3\u05dc: \u2068";
    },
    [](auto& p) {
      // Opens an isolate inside the one that the two texts above leave open, so a status made of
      // both has two to close after the reason.
      return "\u05dc\u05d0 \u05e0\u05d9\u05ea\u05df \u05dc\u05d9\u05e6\u05d5\u05e8 \u05d0\u05ea "
             "\u05d4\u05ea\u05d9\u05e7\u05d9\u05d9\u05d4 " +
             ltr(p) + ": \u2068";
    },
    "\u05de\u05e1\u05da \u05de\u05dc\u05d0",
    "\u05e4\u05d5\u05e2\u05dc \u05d1\u05de\u05e1\u05da \u05de\u05dc\u05d0. "
    "\u05d0\u05e4\u05e9\u05e8 \u05dc\u05e9\u05d7\u05e7 \u05d1\u05d7\u05dc\u05d5\u05df "
    "\u05d4\u05de\u05e9\u05d7\u05e7.",
    "\u05d2\u05d5\u05d3\u05dc \u05d4\u05ea\u05e6\u05d5\u05d2\u05d4 \u05e0\u05e7\u05d1\u05e2 "
    "\u05dc\u05de\u05e1\u05da \u05de\u05dc\u05d0. \u05d9\u05e9 \u05dc\u05dc\u05d7\u05d5\u05e5 "
    "\u05e2\u05dc \u201e\u05d4\u05e4\u05e2\u05dc\u05d4\u201d "
    "\u05db\u05e9\u05de\u05d5\u05db\u05e0\u05d9\u05dd.",
    "\u05e2\u05d5\u05d1\u05e8 \u05dc\u05de\u05e1\u05da \u05de\u05dc\u05d0. DOSBox "
    "\u05de\u05d5\u05e4\u05e2\u05dc \u05de\u05d7\u05d3\u05e9\u2026",
    [](auto& n) {
      return "\u05de\u05e6\u05d1 \u05d4\u05de\u05e9\u05d7\u05e7 \u05e0\u05e9\u05de\u05e8 "
             "\u05d1\u05de\u05e9\u05d1\u05e6\u05ea " +
             n + "." + kHebrewWithL + "\u05d8\u05d5\u05e2\u05e0\u05ea \u05d0\u05d5\u05ea\u05d5.";
    },
    [](auto& n) {
      return "\u05de\u05e6\u05d1 \u05d4\u05de\u05e9\u05d7\u05e7 \u05e0\u05d8\u05e2\u05df "
             "\u05de\u05de\u05e9\u05d1\u05e6\u05ea " +
             n + "." + kHebrewWithL +
             "\u05d8\u05d5\u05e2\u05e0\u05ea \u05d0\u05d5\u05ea\u05d5 \u05e9\u05d5\u05d1.";
    },
    [](auto& n) {
      return "\u05d1\u05de\u05e9\u05d1\u05e6\u05ea " + n +
             " \u05d0\u05d9\u05df \u05de\u05e6\u05d1 \u05de\u05e9\u05d7\u05e7 "
             "\u05e9\u05de\u05d5\u05e8. \u05d4\u05e7\u05e9\u05d4 \u05e2\u05dc S \u05d9\u05d7\u05d3 "
             "\u05e2\u05dd \u05de\u05e7\u05e9 \u05d4\u05de\u05d0\u05e8\u05d7 \u05e9\u05dc DOSBox "
             "(\u05d1\u05d3\u05e8\u05da \u05db\u05dc\u05dc \u2066F12\u2069) "
             "\u05e9\u05d5\u05de\u05e8\u05ea \u05de\u05e6\u05d1 \u05d7\u05d3\u05e9.";
    },
    [](auto& p) {
      return "DOSBox \u05dc\u05d0 \u05d4\u05e6\u05dc\u05d9\u05d7 \u05dc\u05e9\u05de\u05d5\u05e8 "
             "\u05d0\u05ea \u05de\u05e6\u05d1 \u05d4\u05de\u05e9\u05d7\u05e7 \u05d1\u05be" +
             ltr(p) + ".";
    },
    // Debian's C library has no Hebrew: these two come from the catalogue.
    [](const std::string& english) -> std::string {
      // The table test passes just two texts through here, the reason for EACCES and the name of
      // SIGSEGV. Anything else comes back as the system gave it.
      return english == "Permission denied"
                 ? "\u05d4\u05d4\u05e8\u05e9\u05d0\u05d4 \u05e0\u05d3\u05d7\u05ea\u05d4"
             : english == "Segmentation fault"
                 ? "\u05e9\u05d2\u05d9\u05d0\u05ea \u05e1\u05d2\u05de\u05e0\u05d8\u05e6\u05d9\u05d4"
                 : english;
    },
};

// Runs the exit blocks as the main loop would, until the held emulator's end has been noticed.
void awaitTheEnd(testing::ControllerHarness& harness) {
  // The end is noticed only when this thread runs the queued blocks, so each poll drains the queue
  // before it looks. A timeout is recorded as a failure, but the caller goes on.
  EXPECT_TRUE(testing::waitFor([&] {
    harness.queue().drain();
    return harness.process() == nullptr;
  }));
}

bool startsWith(const std::string& text, const std::string& start) {
  // Searching backwards from position 0 can match only at the very start, so a longer text is not
  // scanned for a later occurrence.
  return text.rfind(start, 0) == 0;
}

// Every text of the status table, through the controller, in `texts`'s language.
void expectEveryStatusText(const StatusTexts& texts) {
  // Names the language in each failure below, as the same lines run for all of them.
  SCOPED_TRACE(texts.name);
  // Has to come before the harness, because the starting text is already looked up and recorded
  // while the harness is made.
  const testing::ScopedLanguage language(texts.language, texts.locale);
  testing::LauncherInstall install;
  install.installCatalogues();
  // Declared after the install that it works on, and therefore destroyed before it.
  testing::ControllerHarness harness(install, install.translator());
  AppDelegate& controller = harness.controller();
  auto& environment = install.environment();

  // The first text on record; nothing has been chosen or started yet.
  EXPECT_EQ(harness.texts().front(), texts.starting);

  // A size that cannot be saved, while idle and while running; the system's reason follows.
  const fs::path folder = install.preferencesFile().parent_path();
  // Only the parent is made. A plain file then takes the place of the preferences folder itself,
  // so creating that folder fails for any user, root included, which taking away permissions would
  // not achieve.
  fs::create_directories(folder.parent_path());
  testing::writeFile(folder, "not a folder");
  harness.choose(3);
  const std::string idle = harness.status();
  // The start and the end are checked separately, because what the system says between them
  // depends on its own wording.
  EXPECT_TRUE(
      startsWith(idle, texts.notSavedIdleStart(k4x) + texts.cannotCreateFolder(folder.string())))
      << idle;
  EXPECT_TRUE(idle.ends_with(texts.notSavedIdleEnd)) << idle;
  // The size that could not be saved still holds for this run, so the game starts at 4×, and its
  // status carries no more notice of the failed save.
  controller.playGame();
  EXPECT_EQ(harness.status(), texts.running(k4x));
  harness.choose(0);
  // An assertion in a helper leaves only the helper. The tests that loop over several tables then
  // go on with the next language.
  ASSERT_TRUE(harness.finishPendingStart()) << harness.status();
  const std::string running = harness.status();
  EXPECT_TRUE(startsWith(
      running, texts.notSavedRunningStart(k1x) + texts.cannotCreateFolder(folder.string())))
      << running;
  // With the plain file gone, the folder can be created again and the choices from here on can be
  // saved.
  fs::remove(folder);

  // The size is the one already in use, yet choosing it restarts the emulator, as the applying
  // text below shows.
  harness.choose(0);
  ASSERT_TRUE(harness.finishPendingStart()) << harness.status();
  // A restart writes two texts, first the applying one and then the running one, so the former is
  // the last but one on record.
  EXPECT_EQ(harness.texts()[harness.texts().size() - 2], texts.applying(k1x));
  EXPECT_EQ(harness.status(), texts.running(k1x));
  // Counted before the stop. The status still shows the running text until the end is noticed, so
  // the wait is for one more text than there was.
  const std::size_t written = harness.texts().size();
  controller.stopGame();
  EXPECT_TRUE(testing::waitFor([&] {
    harness.queue().drain();
    return harness.texts().size() > written;
  }));
  EXPECT_EQ(harness.status(), texts.stopped);
  harness.choose(2);
  EXPECT_EQ(harness.status(), texts.sizeSet(k3x));
  // Fullscreen in the user's words, in the chooser and in sentences of its own; the windowed
  // sizes' titles are digits and signs, the same in every language.
  {
    // A second controller on the same install, with a window, because the chooser's items are read
    // from what the launch fills in.
    testing::ControllerHarness shown(install, install.translator());
    testing::ValueWindow window;
    shown.controller().applicationDidFinishLaunching(window);
    const auto& items = shown.chooser().items;
    // Fatal, since the lines below take the last item and the range before it, and an empty list
    // has neither. Six are five window sizes and fullscreen at index 5.
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items.back(), texts.fullscreen);
    EXPECT_EQ(std::vector(items.begin(), items.end() - 1),
              (std::vector<std::string>{k1x, "2\u00d7 \u2014 1280 \u00d7 960", k3x, k4x,
                                        "5\u00d7 \u2014 3200 \u00d7 2400"}));
    // Both controllers use one install, so the second one's emulator has to be gone before the
    // first starts its own again.
    shown.controller().stopGame();
    awaitTheEnd(shown);
  }
  harness.choose(5);
  EXPECT_EQ(harness.status(), texts.fullscreenSet);
  controller.playGame();
  EXPECT_EQ(harness.status(), texts.fullscreenRunning);
  // Choosing fullscreen again while it runs restarts too, which is how its applying sentence comes
  // to be shown.
  harness.choose(5);
  ASSERT_TRUE(harness.finishPendingStart()) << harness.status();
  EXPECT_EQ(harness.texts()[harness.texts().size() - 2], texts.fullscreenApplying);
  EXPECT_EQ(harness.status(), texts.fullscreenRunning);
  controller.stopGame();
  awaitTheEnd(harness);
  // Goes back to a window size for the rounds below, whose texts name no size.
  harness.choose(2);

  // What DOSBox-X says of save states (the stand-in takes SIGUSR1 for host key + S and SIGUSR2
  // for host key + L).
  controller.playGame();
  ASSERT_TRUE(harness.finishPendingStart()) << harness.status();
  ASSERT_NE(harness.process(), nullptr) << harness.status();
  // Once it has recorded itself, it takes the signals.
  const pid_t emulator = harness.runOf(harness.process()).pid;
  // Must hold before any signal is sent: kill with -1 would signal every process that the user is
  // allowed to signal, the test runner's own among them.
  ASSERT_NE(emulator, -1);
  // The order matters, since each press relies on what the one before left behind. Slot 1 is empty
  // at first, so loading finds nothing; saving fills it, loading then succeeds, and the last save
  // fails because its folder has been taken away.
  const struct {
    int signal;
    bool withoutFolder;
    std::string told;
  } presses[] = {
      {SIGUSR2, false, texts.emptySlot("1")},
      {SIGUSR1, false, texts.stateSaved("1")},
      {SIGUSR2, false, texts.stateLoaded("1")},
      {SIGUSR1, true, texts.saveFailed(install.saveFolder().string())},
  };
  for (const auto& press : presses) {
    if (press.withoutFolder) {
      fs::remove_all(install.saveFolder());
    }
    ASSERT_EQ(::kill(emulator, press.signal), 0);
    // Each answer is awaited before the next press. A signal that arrives while the same one is
    // pending is merged with it, and a later answer would replace the status that is being looked
    // for.
    EXPECT_TRUE(testing::waitFor([&] {
      harness.queue().drain();
      return harness.status() == press.told;
    })) << harness.status();
  }
  controller.stopGame();
  awaitTheEnd(harness);

  // The emulator's own line stays as it wrote it; the signal's name is the system's.
  const std::string line = "E_Exit: Can't init SDL x11 not available";
  // The name is read in the locale set above, so it is German or French where the C library has
  // the language. For Hebrew it arrives in English, and the table puts the catalogue's words in
  // its place.
  const std::string signalName = texts.systemWords(::strsignal(SIGSEGV));
  struct Ending {
    const char* mode;
    std::string says;
    std::string expected;
  };
  // An error line of the emulator is quoted in the status. Without one, the status names the log:
  // status 7 with nothing said, and a crash after an ordinary LOG line. A plain exit gives the
  // same text as a stop by the user.
  const Ending endings[] = {
      {"exit", "", texts.stopped},
      {"exit-code=7", "", texts.exitWithLog("7", install.emulatorLog().string())},
      {"exit-code=1", line, texts.exitWithLine("1", line)},
      {"crash", line, texts.signalWithLine(signalName, line)},
      {"crash", "LOG: Starting the game.",
       texts.signalWithLog(signalName, install.emulatorLog().string())},
  };
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.mode);
    // Set before the start, because a process receives its environment when it is started; a later
    // change would not reach it.
    environment.set("QLF_STANDIN_MODE", ending.mode);
    environment.set("QLF_STANDIN_SAY", ending.says);
    controller.playGame();
    // The first waits for the one stopped above to have gone.
    ASSERT_TRUE(harness.finishPendingStart()) << harness.status();
    awaitTheEnd(harness);
    EXPECT_EQ(harness.status(), ending.expected);
  }
  // Taken back so that no later start in this install inherits the last ending.
  environment.unset("QLF_STANDIN_MODE");
  environment.unset("QLF_STANDIN_SAY");

  // A launcher error in the user's language; a system error with the system's own reason.
  fs::remove(install.engine());
  controller.playGame();
  EXPECT_EQ(harness.status(), texts.launchFailed(texts.missingFile(install.engine().string())));
  // A directory in the engine's place exists, so it is not reported as missing, but executing it
  // fails with EACCES, for root as well.
  fs::create_directories(install.engine());
  controller.playGame();
  EXPECT_EQ(harness.status(),
            texts.launchFailed(texts.cannotStart(install.engine().string(),
                                                 texts.systemWords(std::strerror(EACCES)))));
  fs::remove_all(install.engine());
  fs::create_symlink(testing::standInEmulator(), install.engine());
}

TEST(Translations, EveryStatusTextIsInTheUsersLanguageWithItsValuesInPlace) {
  // Pointers, because a braced list of the tables themselves would copy each one with all its
  // functions.
  for (const StatusTexts* texts : {&kGerman, &kFrench, &kHebrew}) {
    expectEveryStatusText(*texts);
  }
}

// English, the C locale and a language without a catalogue show the texts as the sources have
// them, byte for byte.
TEST(Translations, EnglishAndTheCLocaleShowTheSourcesTexts) {
  // The "es" entry also holds where the C library speaks Spanish: the expected reasons and signal
  // names are read from the system in the same locale, and only the launcher's own sentences must
  // be English.
  for (const auto& texts :
       {english("C locale", std::nullopt, "C"), english("C.UTF-8", std::nullopt, "C.UTF-8"),
        english("en", "en", "C.UTF-8"), english("en_GB", "en_GB", "C.UTF-8"),
        english("no catalogue", "es", "C.UTF-8"),
        // gettext reads LANGUAGE only over a locale other than C.
        english("LANGUAGE over the C locale", "de", "C")}) {
    expectEveryStatusText(texts);
  }
}

// A regional variant finds its language's catalogue, and the first language of a list that has
// one is used.
TEST(Translations, ARegionAndALanguageListFindTheCatalogue) {
  // A copy of the table with just its LANGUAGE changed, so the texts expected for de_AT are
  // exactly those of de.
  StatusTexts austrian = kGerman;
  austrian.language = "de_AT";
  StatusTexts list = kFrench;
  // Spanish has no catalogue in the install, so the search moves on to French and stops there;
  // German stands last to show that a later language does not win.
  list.language = "es:fr:de";
  for (const auto* texts : {&austrian, &list}) {
    expectEveryStatusText(*texts);
  }
}

// A text that a catalogue lacks is shown in English; the others stay translated.
TEST(Translations, ATextMissingFromACatalogueFallsBackToEnglish) {
  const testing::ScopedLanguage language("de");
  testing::LauncherInstall install;
  testing::TempFolder work;
  // The German catalogue without its entry for the stopped message.
  const std::string catalogue = testing::readFile(QLF_SOURCE_DIR "/po/de.po");
  const std::string entry = "msgid \"DOSBox stopped. Click Play to launch again.\"";
  const std::size_t at = catalogue.find(entry);
  // Fatal, because a reworded message would otherwise leave the positions below without meaning.
  ASSERT_NE(at, std::string::npos);
  // Entries in the file are parted by blank lines, so the nearest ones before and after the text
  // enclose its whole entry, with its comments and translation.
  const std::size_t start = catalogue.rfind("\n\n", at);
  const std::size_t end = catalogue.find("\n\n", at);
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  // The blank line after the entry is kept and the one before it dropped: from "A\n\nB\n\nC",
  // cutting B at 1 and 4 leaves "A\n\nC", still two separate entries.
  testing::writeFile(work.path() / "de.po", catalogue.substr(0, start) + catalogue.substr(end));
  // The layout that gettext searches: language, LC_MESSAGES, and the text domain with the ending
  // .mo.
  const fs::path compiled = install.catalogues() / "de" / "LC_MESSAGES" / "quillfen.mo";
  fs::create_directories(compiled.parent_path());
  // The quotes keep each path whole for the shell if it holds a space. With --check, msgfmt also
  // fails on a malformed header or format string.
  const std::string command = std::string(QLF_MSGFMT) + " --check -o '" + compiled.string() +
                              "' '" + (work.path() / "de.po").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  testing::ControllerHarness harness(install, install.translator());
  // This text and the running one are still German, which proves that the catalogue was found.
  // Without them, the English text at the end could just as well mean that no catalogue was loaded
  // at all.
  EXPECT_EQ(harness.texts().front(), kGerman.starting);
  harness.controller().playGame();
  // No size has been chosen in this new install, and the game starts at 4×.
  EXPECT_EQ(harness.status(), kGerman.running(k4x));
  const std::size_t written = harness.texts().size();
  harness.controller().stopGame();
  EXPECT_TRUE(testing::waitFor([&] {
    harness.queue().drain();
    return harness.texts().size() > written;
  }));
  EXPECT_EQ(harness.status(), kEnglishStop);
}

// The parts of an error: its English description stays as it was, whatever the language.
TEST(Translations, AnErrorKeepsItsEnglishDescriptionAndIsDescribedInTheUsersLanguage) {
  const testing::ScopedLanguage language("de");
  testing::LauncherInstall install;
  install.installCatalogues();
  const auto translator = install.translator();
  const Error launcher = launcherError(LauncherErrorCode::missingStartFile);
  // The description takes no translator, which is why it stays English under a German locale.
  EXPECT_EQ(launcher.description(), "Missing Resources/dos/QLF.BAT");
  EXPECT_EQ(describe(launcher, *translator), "Resources/dos/QLF.BAT fehlt");
  // A path with braces is a value, never read for placeholders.
  const Error system =
      systemError(ENOSPC, Message("Cannot write {path}").with("path", "/x/{path}{reason}"));
  // If the filler read its own output again, {path} inside the path would be filled once more.
  // Both braces have to come out as they went in.
  EXPECT_EQ(describe(system, *translator), "/x/{path}{reason} kann nicht geschrieben werden: " +
                                               std::string(std::strerror(ENOSPC)));
  // Only the start is compared: the wording is English here, but the system's reason after it
  // follows the locale.
  EXPECT_EQ(system.description().rfind("Cannot write /x/{path}{reason}: ", 0), 0u);
}

// A file name is shown as GLib shows file names: in the encoding that G_FILENAME_ENCODING names,
// else as UTF-8, with U+FFFD for each byte that is not.
TEST(Translations, AFileNameIsShownAsGLibShowsFileNames) {
  const testing::ScopedLanguage language("de");
  testing::LauncherInstall install;
  install.installCatalogues();
  const auto translator = install.translator();
  // The byte E9 is é in Latin-1 but no valid UTF-8 on its own. The message keeps the name as given
  // and converts it only when it is shown, so this one object gives two different results below.
  const Message latin1 = Message("Cannot write {path}").withFileName("path", "/home/ren\xE9/x");
  EXPECT_EQ(latin1.in(untranslated()), "Cannot write /home/ren\uFFFD/x");
  EXPECT_EQ(latin1.in(*translator), "/home/ren\uFFFD/x kann nicht geschrieben werden");
  testing::ScopedEnvironment environment;
  environment.set("G_FILENAME_ENCODING", "ISO-8859-1");
  // GLib reads the variable once per thread.
  std::string shown;
  // This thread has already shown a file name, so a new one is needed to see the changed variable.
  // Joining it before the comparison makes the string ready to read.
  std::thread([&] { shown = latin1.in(*translator); }).join();
  EXPECT_EQ(shown, "/home/ren\u00E9/x kann nicht geschrieben werden");
}

// The system's reasons and signal names that a status names: the C library's own words where it
// has them for the language (German and French, from Debian's libc-l10n), else the catalogue's
// (Hebrew, for which the C library has none), under the whole locale as under LANGUAGE.
TEST(Translations, TheSystemsReasonsAndSignalNamesAreInTheUsersLanguage) {
  struct Reason {
    // Says which list the number belongs to, since the two overlap: 11 is SIGSEGV as a signal and
    // EAGAIN as an error on Linux.
    bool signal;
    int number;
    std::string hebrew;
  };
  const Reason reasons[] = {
      {false, ENOSPC,
       "\u05dc\u05d0 \u05e0\u05d5\u05ea\u05e8 \u05de\u05e7\u05d5\u05dd \u05e4\u05e0\u05d5\u05d9 "
       "\u05d1\u05d4\u05ea\u05e7\u05df"},
      {false, EACCES, "\u05d4\u05d4\u05e8\u05e9\u05d0\u05d4 \u05e0\u05d3\u05d7\u05ea\u05d4"},
      {false, EPERM,
       "\u05d4\u05e4\u05e2\u05d5\u05dc\u05d4 \u05d0\u05d9\u05e0\u05d4 "
       "\u05de\u05d5\u05ea\u05e8\u05ea"},
      {false, EROFS,
       "\u05de\u05e2\u05e8\u05db\u05ea \u05e7\u05d1\u05e6\u05d9\u05dd "
       "\u05dc\u05e7\u05e8\u05d9\u05d0\u05d4 "
       "\u05d1\u05dc\u05d1\u05d3"},
      {false, EFBIG, "\u05d4\u05e7\u05d5\u05d1\u05e5 \u05d2\u05d3\u05d5\u05dc \u05de\u05d3\u05d9"},
      {false, ENOENT,
       "\u05d0\u05d9\u05df \u05e7\u05d5\u05d1\u05e5 \u05d0\u05d5 "
       "\u05ea\u05d9\u05e7\u05d9\u05d9\u05d4 "
       "\u05d1\u05e9\u05dd \u05d6\u05d4"},
      {false, EMFILE,
       "\u05d9\u05d5\u05ea\u05e8 \u05de\u05d3\u05d9 \u05e7\u05d1\u05e6\u05d9\u05dd "
       "\u05e4\u05ea\u05d5\u05d7\u05d9\u05dd"},
      {true, SIGSEGV,
       "\u05e9\u05d2\u05d9\u05d0\u05ea \u05e1\u05d2\u05de\u05e0\u05d8\u05e6\u05d9\u05d4"},
      {true, SIGABRT, "\u05d4\u05d5\u05e4\u05e1\u05e7"},
      {true, SIGKILL, "\u05d7\u05d5\u05e1\u05dc"},
      {true, SIGBUS, "\u05e9\u05d2\u05d9\u05d0\u05ea \u05d0\u05e4\u05d9\u05e7"},
      {true, SIGILL, "\u05d4\u05d5\u05e8\u05d0\u05d4 \u05dc\u05d0 \u05d7\u05d5\u05e7\u05d9\u05ea"},
      {true, SIGFPE,
       "\u05d7\u05e8\u05d9\u05d2\u05ea \u05e0\u05e7\u05d5\u05d3\u05d4 \u05e6\u05e4\u05d4"},
  };
  // What a status says of each: a file that cannot be written, an emulator ended by the signal.
  const Message cannotWrite = Message("Cannot write {path}").with("path", "/x");
  // Leads both kinds through the calls that a status uses. The empty last line and the absent log
  // path give the shortest sentence about a signal, with nothing between the parentheses and the
  // closing request.
  const auto shown = [&](const Reason& reason, const Translator& translator) {
    if (reason.signal) {
      return emulatorFailureText(
                 ExitOutcome{.signalled = true, .code = reason.number, .lastErrorLine = ""})
          .in(translator);
    }
    return describe(systemError(reason.number, cannotWrite), translator);
  };
  // The same language set in two ways: by the whole locale with LANGUAGE unset, and by LANGUAGE
  // over a locale that names no language.
  const std::pair<std::optional<std::string>, std::string> hebrew[] = {
      {std::nullopt, "he_IL.UTF-8"}, {"he", "C.UTF-8"}};
  for (const auto& [languageName, locale] : hebrew) {
    SCOPED_TRACE(locale + " " + languageName.value_or(""));
    // Made anew in each round and before the translator, so that each lookup happens under this
    // pair and the former setting returns when the round ends.
    const testing::ScopedLanguage language(languageName, locale);
    testing::LauncherInstall install;
    install.installCatalogues();
    const auto translator = install.translator();
    for (const auto& reason : reasons) {
      SCOPED_TRACE(reason.number);
      // For SIGSEGV this gives the error sentence with "(11, name)", for an error number the
      // sentence about /x with the reason after the colon. The path is isolated left to right, the
      // reason by its first strong letter.
      const std::string expected =
          reason.signal ? kHebrewError + " (\u05d0\u05d5\u05ea " + std::to_string(reason.number) +
                              ", " + either(reason.hebrew) + ")." + kHebrewAgain
                        : "\u05dc\u05d0 \u05e0\u05d9\u05ea\u05df \u05dc\u05db\u05ea\u05d5\u05d1 "
                          "\u05dc\u05e7\u05d5\u05d1\u05e5 " +
                              ltr("/x") + ": " + either(reason.hebrew);
      EXPECT_EQ(shown(reason, *translator), expected);
    }
  }
  // German and French: the system's own words, which the C library has for them.
  struct Own {
    std::optional<std::string> language;
    std::string locale;
    std::function<std::string(const std::string&)> cannotWrite;
    // Takes the number as well as the name, because here the signals differ, unlike in the status
    // tables, where 11 is part of the text.
    std::function<std::string(int, const std::string&)> signalled;
  };
  const Own own[] = {
      {std::nullopt, "de_DE.UTF-8",
       [](auto& reason) { return "/x kann nicht geschrieben werden: " + reason; },
       [](int number, auto& name) {
         return "DOSBox wurde mit einem Fehler beendet (Signal " + std::to_string(number) + ", " +
                name + ")." + kGermanAgain;
       }},
      {"fr", "C.UTF-8",
       [](auto& reason) { return "Impossible d\u2019\u00e9crire le fichier /x\u00a0: " + reason; },
       [](int number, auto& name) {
         return "DOSBox s\u2019est arr\u00eat\u00e9 sur une erreur (signal " +
                std::to_string(number) + ", " + name + ")." + kFrenchAgain;
       }},
  };
  for (const auto& language : own) {
    SCOPED_TRACE(language.locale + " " + language.language.value_or(""));
    const testing::ScopedLanguage scoped(language.language, language.locale);
    testing::LauncherInstall install;
    install.installCatalogues();
    const auto translator = install.translator();
    // Without the C library's catalogue its answer would be English, and the launcher would put
    // its own German or French words in its place. The comparisons below would then fail for a
    // reason that has nothing to do with the launcher, so the round stops here with a hint.
    ASSERT_STRNE(std::strerror(EACCES), "Permission denied")
        << "the C library has no catalogue for the language: scripts/setup --tests installs "
           "libc-l10n";
    for (const auto& reason : reasons) {
      SCOPED_TRACE(reason.number);
      // The expected words are asked of the C library in the same locale and not written out, so
      // the test does not depend on how a release of it phrases them.
      EXPECT_EQ(shown(reason, *translator),
                reason.signal ? language.signalled(reason.number, ::strsignal(reason.number))
                              : language.cannotWrite(std::strerror(reason.number)));
    }
  }
}

// What the command line writes reaches a terminal as its locale's charset holds it: without the
// window's bidirectional marks, what the charset lacks as the locale transliterates it, "?" only
// where there is no likeness; a UTF-8 terminal gets every letter.
TEST(TerminalText, EachCharsetGetsTheClosestTextWithoutDirectionMarks) {
  // Holds all locales made here and outlives the cases, so one that several cases use is compiled
  // once.
  testing::TempFolder locales;
  struct Case {
    const char* language;
    const char* charset;
    std::string text;
    std::string written;
  };
  // In the first case ’ becomes a plain apostrophe and é the single byte E9. In the third, the
  // Hebrew letter has no likeness in Latin-1 and turns into "?", while the two isolates around /x
  // vanish without a trace. The last text is not valid UTF-8, so it passes through whole, its
  // direction mark included.
  const Case cases[] = {
      {"fr_FR", "ISO-8859-1", "l\u2019\u00e9mulateur \u00ab\u00a0x\u00a0\u00bb",
       "l'\xE9mulateur \xAB\xA0x\xA0\xBB"},
      // German quotation marks as the German locale writes them in Latin-1: »…«.
      {"de_DE", "ISO-8859-1", "\u201e--bogus\u201c", "\xBB--bogus\xAB"},
      {"fr_FR", "ISO-8859-1", "\u05d0 \u2066/x\u2069", "? /x"},
      {"he_IL", "ISO-8859-8", "\u05d1\u05beDOSBox \u2068x\u2069", "\xE1-DOSBox x"},
      {"he_IL", "UTF-8", "\u05d1\u05beDOSBox \u201a\u2068x\u2069\u2019 \u200f\u061c\u200e",
       "\u05d1\u05beDOSBox \u201ax\u2019 "},
      // A file name's own bytes, which are not UTF-8, go out as they are.
      {"he_IL", "UTF-8", "/home/ren\xE9/\u2066x", "/home/ren\xE9/\u2066x"},
  };
  for (const auto& c : cases) {
    const std::string locale = std::string(c.language) + "." + c.charset;
    SCOPED_TRACE(locale + ": " + c.text);
    // Two cases share fr_FR.ISO-8859-1 and two he_IL.UTF-8; the second of each finds the folder
    // that the first has made.
    if (!fs::exists(locales.path() / locale)) {
      ASSERT_TRUE(testing::makeLocale(locales.path(), c.language, c.charset))
          << "localedef cannot make " << locale << " (the locales package)";
    }
    testing::ScopedEnvironment environment;
    // The C library reads LOCPATH when a locale is set, so this has to come before the language
    // below.
    environment.set("LOCPATH", locales.path().string());
    const testing::ScopedLanguage language(std::nullopt, locale);
    // GLib keeps the charset per thread.
    std::string written;
    // Each case gets a thread of its own, or GLib would go on using the charset of the case
    // before.
    std::thread([&] { written = linux_platform::inTerminalCharset(c.text); }).join();
    EXPECT_EQ(written, c.written);
  }
}

}  // namespace
}  // namespace quillfen
