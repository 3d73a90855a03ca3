// The SVG drawing of a screen still: a black field, one rectangle per run of
// cells with the same non-black background, one text element per run of
// non-blank cells with the same colour, each glyph placed on its own column.
#include "svg_screen.h"

#include <sstream>

#include "platform/pc_colour.h"

namespace {

constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;
constexpr int kBaseline = 16;  // from the top of a cell: the font's ascent, centred
constexpr const char* kFont = "'DejaVu Sans Mono', 'Liberation Mono', Consolas, monospace";
// At this size DejaVu Sans Mono advances exactly one cell, so the columns also
// hold in renderers that take only the first x of a text element.
constexpr const char* kFontSize = "16.6";

// The 16 colours of the PC's text mode, by PC colour number.
constexpr const char* kPalette[16] = {"#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA",
                                      "#AA5500", "#AAAAAA", "#555555", "#5555FF", "#55FF55", "#55FFFF",
                                      "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

const char* Rgb(PcColour colour) { return kPalette[PcNumber(colour)]; }

// The bright half of a dark colour (8 above it); a bright one stays.
PcColour Bright(PcColour colour) { return static_cast<PcColour>(PcNumber(colour) | 8); }

// The PC colour of an ANSI colour index, 0 to 15: ANSI swaps red and blue,
// and so cyan and brown.
PcColour FromAnsi(int ansi) {
  static constexpr PcColour kFromAnsi[8] = {PcColour::Black, PcColour::Red,     PcColour::Green, PcColour::Brown,
                                            PcColour::Blue,  PcColour::Magenta, PcColour::Cyan,  PcColour::LightGrey};
  const PcColour dark = kFromAnsi[ansi & 7];
  return ansi & 8 ? Bright(dark) : dark;
}

// A cell's text colour: light grey by default, bold lifting a dark colour to
// its bright half as an 8-colour terminal shows it.
const char* Foreground(const ScreenCell& cell) {
  const bool unset = cell.fg_default || cell.fg < 0 || cell.fg > 15;
  const PcColour colour = unset ? PcColour::LightGrey : FromAnsi(cell.fg);
  return Rgb(cell.bold ? Bright(colour) : colour);
}

// A cell's background colour: black by default.
const char* Background(const ScreenCell& cell) {
  const bool unset = cell.bg_default || cell.bg < 0 || cell.bg > 15;
  return Rgb(unset ? PcColour::Black : FromAnsi(cell.bg));
}

bool IsBlank(const ScreenCell& cell) { return cell.text.empty() || cell.text == " "; }

// The text with the characters that XML reserves escaped.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

const ScreenCell& At(const ScreenPicture& picture, int col, int row) {
  return picture.cells[static_cast<size_t>(row * picture.cols + col)];
}

// Rectangles for the runs of one row whose background is not black.
void BackgroundRuns(const ScreenPicture& picture, int row, std::ostream& out) {
  for (int col = 0; col < picture.cols;) {
    const std::string colour = Background(At(picture, col, row));
    int end = col + 1;
    while (end < picture.cols && Background(At(picture, end, row)) == colour) ++end;
    if (colour != Rgb(PcColour::Black)) {
      out << "<rect x=\"" << col * kCellWidth << "\" y=\"" << row * kCellHeight << "\" width=\""
          << (end - col) * kCellWidth << "\" height=\"" << kCellHeight << "\" fill=\"" << colour << "\"/>\n";
    }
    col = end;
  }
}

// One text element for a run of non-blank cells of one colour, each glyph
// given its own x so the columns hold whatever the font's advance is.
void TextRun(const ScreenPicture& picture, int row, int col, int end, std::ostream& out) {
  out << "<text x=\"";
  for (int c = col; c < end; ++c) out << (c == col ? "" : " ") << c * kCellWidth;
  out << "\" y=\"" << row * kCellHeight + kBaseline << "\" fill=\"" << Foreground(At(picture, col, row)) << "\">";
  for (int c = col; c < end; ++c) out << Escaped(At(picture, c, row).text);
  out << "</text>\n";
}

// The text elements of one row.
void TextRuns(const ScreenPicture& picture, int row, std::ostream& out) {
  for (int col = 0; col < picture.cols;) {
    if (IsBlank(At(picture, col, row))) {
      ++col;
      continue;
    }
    const std::string colour = Foreground(At(picture, col, row));
    int end = col + 1;
    while (end < picture.cols && !IsBlank(At(picture, end, row)) && Foreground(At(picture, end, row)) == colour) {
      ++end;
    }
    TextRun(picture, row, col, end, out);
    col = end;
  }
}

// The PC's cursor: a bar over the bottom of its cell in that cell's text colour.
void CursorBar(const ScreenPicture& picture, std::ostream& out) {
  const CursorPos at = picture.cursor;
  if (!picture.cursor_visible || at.col < 0 || at.row < 0 || at.col >= picture.cols || at.row >= picture.rows) return;
  out << "<rect x=\"" << at.col * kCellWidth << "\" y=\"" << at.row * kCellHeight + kCellHeight - 3 << "\" width=\""
      << kCellWidth << "\" height=\"2\" fill=\"" << Foreground(At(picture, at.col, at.row)) << "\"/>\n";
}

}  // namespace

ScreenPicture CapturePicture(const PtyProgram& program, const std::string& title) {
  ScreenPicture picture;
  picture.cols = program.Cols();
  picture.rows = program.Rows();
  for (int row = 0; row < picture.rows; ++row)
    for (int col = 0; col < picture.cols; ++col) picture.cells.push_back(program.Cell(col, row));
  picture.cursor = program.Cursor();
  picture.cursor_visible = program.CursorVisible();
  picture.title = title;
  return picture;
}

std::string RenderSvg(const ScreenPicture& picture) {
  const int width = picture.cols * kCellWidth, height = picture.rows * kCellHeight;
  std::ostringstream out;
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << ' ' << height << "\" font-family=\"" << kFont << "\" font-size=\"" << kFontSize
      << "\">\n<title>" << Escaped(picture.title) << "</title>\n<rect width=\"" << width << "\" height=\"" << height
      << "\" fill=\"" << Rgb(PcColour::Black) << "\"/>\n";
  for (int row = 0; row < picture.rows; ++row) BackgroundRuns(picture, row, out);
  for (int row = 0; row < picture.rows; ++row) TextRuns(picture, row, out);
  CursorBar(picture, out);
  out << "</svg>\n";
  return out.str();
}
