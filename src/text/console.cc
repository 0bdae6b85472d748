// console.cc - the console as a screen of cells with a cursor.
#include "text/console.h"

#include "platform/platform.h"

namespace {

// The screen is asked for on first use only: a run that writes nothing to
// the console never touches it.
platform::Screen g_screen;
bool g_open = false;

// The screen and its cursor, opened on the first call.
platform::Screen& OpenedScreen() {
  if (!g_open) {
    platform::ConsoleOpen(&g_screen);
    g_open = true;
  }
  return g_screen;
}

// Moves to the first column of the next row, scrolling on the last row.
void NextRow(platform::Screen& s) {
  s.col = 1;
  if (s.row >= s.rows) {
    platform::ConsoleScroll();
    s.row = s.rows;
  } else {
    ++s.row;
  }
}

}  // namespace

void ConsoleWrite(const Text& text) {
  platform::Screen& s = OpenedScreen();
  for (unsigned i = 0; i < text.len; ++i) {
    platform::ConsolePut(s.row, s.col, text.at(i));
    if (++s.col > s.cols) NextRow(s);
  }
  platform::ConsoleSetCursor(s.row, s.col);
}

void ConsoleNewLine() {
  platform::Screen& s = OpenedScreen();
  NextRow(s);
  platform::ConsoleSetCursor(s.row, s.col);
}

void ConsoleText(const Text& text) {
  platform::Screen& s = OpenedScreen();
  unsigned long cols = static_cast<unsigned long>(s.cols);
  unsigned long used = static_cast<unsigned long>(s.col - 1);
  if (text.len <= cols && used + text.len > cols) ConsoleNewLine();
  ConsoleWrite(text);
}

void ConsoleStartMessage() {
  platform::Screen& s = OpenedScreen();
  if (!s.log || s.col != 1) ConsoleNewLine();
}

void ConsoleEndMessage() {
  if (OpenedScreen().log) ConsoleNewLine();
}

void ConsoleLine(const Text& text) {
  if (platform::TakeBreak()) {
    platform::DiscardTypeAhead();
    EndRun(kExitBreak);
  }
  ConsoleText(text);
  ConsoleNewLine();
}

void Beep() { platform::Beep(); }
