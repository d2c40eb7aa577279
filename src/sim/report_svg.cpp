// The report's chart: per upgrade, three panels side by side (kills per
// minute, deaths per minute, best level after the grant), each an effect with
// its 95 % interval against a zero line; under them the seats' level over
// match time. Green marks an effect the matches show to help, red one shown
// to hurt, grey one they cannot tell from zero.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "sim/report_writers.h"

namespace sim {

namespace {
// The layout is in SVG user units. Three panels of 222 with two gaps of 42 start at 230 and end at
// 980, inside the width of 1010, so a change to one of these numbers must leave room for the
// others.
constexpr double kWidth = 1010;
constexpr double kLabelX = 20;
constexpr double kPanelX = 230;
constexpr double kPanelWidth = 222;
constexpr double kPanelGap = 42;
constexpr double kTop = 112;
constexpr double kRowHeight = 24;
constexpr double kAxisSpace = 40;
constexpr double kCurveHeight = 220;
constexpr double kCurveGap = 70;
constexpr double kBottom = 50;
constexpr int kTickCount = 5;

const char* const kBetter = "#1a7f37";
const char* const kWorse = "#cf222e";
const char* const kUnclear = "#6e7781";
const char* const kGrid = "#d0d7de";
const char* const kInk = "#24292f";
const char* const kCurveLine = "#0969da";
const char* const kCurveBand = "#b6e3ff";

// Coordinates are written with one decimal, so positions are rounded to a tenth of a unit.
std::string num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

// As many decimals as the step between ticks needs.
std::string label(double v, double step) {
  char text[32];
  // A step of 0.05 gives ceil(1.30) = 2 decimals. The 1e-9 keeps rounding noise in log10 from
  // adding a decimal when the step is an exact power of ten, such as 0.1.
  int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  // Repeated addition of a step can leave a tiny remainder where zero is meant. Anything nearer to
  // zero than half a step is printed as plain 0, never as "-0".
  std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(v) < step / 2 ? 0.0 : v);
  return text;
}

// Works byte by byte, so an ampersand it has just written is not escaped again. The single quote
// passes unchanged, which suits attributes written in double quotes.
std::string escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Only s is escaped. The attributes go into the tag as they are, so callers must pass well-formed
// markup; y is the baseline of the text, not its top.
std::string text(double x, double y, const std::string& s, const std::string& attributes = "") {
  return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" " + attributes + ">" + escaped(s) + "</text>\n";
}

std::string line(double x1, double y1, double x2, double y2, const std::string& stroke, double width = 1) {
  return "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" + num(y2) +
         "\" stroke=\"" + stroke + "\" stroke-width=\"" + num(width) + "\"/>\n";
}

// A step of 1, 2 or 5 times a power of ten that cuts span into about kTickCount parts.
double tickStep(double span) {
  // The logarithm below needs a positive span; a flat range gets a step of 1.
  if (span <= 0) return 1;
  double raw = span / kTickCount;
  // The largest power of ten not above raw, so raw / power lies from 1 up to 10. A span of 7 gives
  // raw 1.4, power 1 and step 2; a span of 30 gives raw 6, passes 5 and ends at 10.
  double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (raw <= m * power) return m * power;
  return 10 * power;
}

// Maps a value linearly to an x position: lo lands on x0 and hi on x0 + width. The two must
// differ, or at() divides by zero; scaleFor sees to that.
struct Scale {
  double lo = -1, hi = 1, x0 = 0, width = 1;
  double at(double v) const { return x0 + (v - lo) / (hi - lo) * width; }
};

// Wide enough for the intervals of the steady rows and for zero, rounded out to whole ticks.
Scale scaleFor(const std::vector<Estimate>& effects, const std::vector<bool>& steady, double x0, double width) {
  // If no row is steady, every known row counts, since otherwise nothing would be left to set the
  // range.
  bool anySteady = std::find(steady.begin(), steady.end(), true) != steady.end();
  // Starting both ends at 0 keeps zero inside the range, even when all effects lie on one side of
  // it.
  double lo = 0, hi = 0;
  for (size_t i = 0; i < effects.size(); ++i) {
    const Estimate& e = effects[i];
    if (!e.known() || (anySteady && !steady[i])) continue;
    // Without an interval, low() and high() are NaN, so the bare value has to stand in for them.
    lo = std::min(lo, e.hasInterval() ? e.low() : e.value);
    hi = std::max(hi, e.hasInterval() ? e.high() : e.value);
  }
  // As lo <= 0 <= hi, this happens only when both are 0; the range then becomes 0 to 1.
  if (hi - lo <= 0) hi = lo + 1;
  double step = tickStep(hi - lo);
  // For -0.13 to 0.32 the step is 0.1, and the range widens to -0.2 to 0.4.
  return {std::floor(lo / step) * step, std::ceil(hi / step) * step, x0, width};
}

std::string ticks(const Scale& s, double top, double bottom) {
  std::string out;
  double step = tickStep(s.hi - s.lo);
  for (double v = s.lo; v <= s.hi + step / 2; v += step) {
    double x = s.at(v);
    bool zero = std::fabs(v) < step / 2;
    out += line(x, top, x, bottom, zero ? kInk : kGrid, zero ? 1.2 : 1);
    out += text(x, bottom + 16, label(v, step), "text-anchor=\"middle\" font-size=\"11\" fill=\"#57606a\"");
  }
  return out;
}

// lowerIsBetter: for deaths, an effect below zero helps the unit. Whatever
// runs past the panel is cut at its edge, without a cap there.
std::string effectMark(const Estimate& e, const Scale& s, double y, bool lowerIsBetter, bool steady) {
  // With no value there is no position to draw at, so the note goes to the middle of the panel,
  // wherever zero lies.
  if (!e.known()) return text(s.x0 + s.width / 2, y + 4, "n/a", "text-anchor=\"middle\" font-size=\"11\" fill=\"#6e7781\"");
  const char* colour = kUnclear;
  // A colour needs a steady row whose interval excludes zero. For deaths, an interval of -0.5 to
  // -0.1 is green: low() > 0 is false and lowerIsBetter is true, so they differ. The same interval
  // for kills is red.
  if (steady && e.hasInterval() && (e.low() > 0 || e.high() < 0)) colour = ((e.low() > 0) != lowerIsBetter) ? kBetter : kWorse;
  // Rows that did not set the scale can reach outside it, so every x is held within the panel.
  auto clamp = [&](double v) { return std::clamp(s.at(v), s.x0, s.x0 + s.width); };
  std::string out = steady ? "<g>\n" : "<g opacity=\"0.4\">\n";
  if (e.hasInterval()) {
    double a = clamp(e.low()), b = clamp(e.high());
    out += line(a, y, b, y, colour, 2);
    // The exact comparison is sound here: clamp returns an inside position unchanged, so equality
    // means that this end was not cut.
    if (a == s.at(e.low())) out += line(a, y - 5, a, y + 5, colour, 2);
    if (b == s.at(e.high())) out += line(b, y - 5, b, y + 5, colour, 2);
  }
  // A hollow circle marks a value that has no interval.
  std::string fill = e.hasInterval() ? colour : "white";
  out += "<circle cx=\"" + num(clamp(e.value)) + "\" cy=\"" + num(y) + "\" r=\"4\" fill=\"" + fill + "\" stroke=\"" +
         colour + "\" stroke-width=\"1.5\"/>\n</g>\n";
  return out;
}

// Rows of few units do not set the scale, so a wide interval from a handful
// of units cannot squash the rest.
struct Panel {
  std::string title;
  // Returns a reference into the Comparison it is given. The lambdas below must spell out their
  // return type, because a deduced one would be a copy and the reference would dangle.
  std::function<const Estimate&(const Comparison&)> effect;
  bool lowerIsBetter;
};

// Draws stripes, names and unit counts first and the panels after them, because SVG paints later
// elements over earlier ones. The bottom passed in must match kTop plus the height of all rows, or
// the grid lines end at the wrong place.
std::string effectPanels(const BalanceReport& report, double bottom) {
  const std::vector<Panel> panels = {
      {"Kills per minute", [](const Comparison& c) -> const Estimate& { return c.killsEffect; }, false},
      {"Deaths per minute (lower helps)", [](const Comparison& c) -> const Estimate& { return c.deathsEffect; }, true},
      {"Best level after the grant", [](const Comparison& c) -> const Estimate& { return c.bestLevelEffect; }, false}};
  std::string out;
  for (size_t r = 0; r < report.upgrades.size(); ++r) {
    double y = kTop + kRowHeight * static_cast<double>(r);
    if (r % 2 == 0)
      out += "<rect x=\"" + num(kLabelX - 6) + "\" y=\"" + num(y) + "\" width=\"" + num(kWidth - 2 * kLabelX + 12) +
             "\" height=\"" + num(kRowHeight) + "\" fill=\"#f6f8fa\"/>\n";
    const UpgradeRow& row = report.upgrades[r];
    out += text(kLabelX, y + 16, row.upgrade, "font-size=\"13\" fill=\"#24292f\"");
    out += text(kPanelX - 12, y + 16, std::to_string(row.result.holders.count), "text-anchor=\"end\" font-size=\"11\" fill=\"#57606a\"");
  }
  out += text(kPanelX - 12, kTop - 8, "units", "text-anchor=\"end\" font-size=\"11\" fill=\"#57606a\"");
  for (size_t p = 0; p < panels.size(); ++p) {
    // The panels start at x = 230, 494 and 758.
    double x0 = kPanelX + static_cast<double>(p) * (kPanelWidth + kPanelGap);
    // Both vectors run parallel to report.upgrades; scaleFor and the loop over the marks rely on
    // the shared index.
    std::vector<Estimate> effects;
    std::vector<bool> steady;
    for (const UpgradeRow& row : report.upgrades) {
      effects.push_back(panels[p].effect(row.result));
      steady.push_back(steadyGroups(row.result));
    }
    Scale s = scaleFor(effects, steady, x0, kPanelWidth);
    out += text(x0 + kPanelWidth / 2, kTop - 8, panels[p].title, "text-anchor=\"middle\" font-size=\"13\" font-weight=\"bold\" fill=\"#24292f\"");
    out += ticks(s, kTop, bottom);
    // The added 0.5 centres each mark in its stripe: row 0 runs from 112 to 136 and its mark sits
    // at 124.
    for (size_t r = 0; r < report.upgrades.size(); ++r)
      out += effectMark(effects[r], s, kTop + kRowHeight * (static_cast<double>(r) + 0.5), panels[p].lowerIsBetter,
                        steady[r]);
  }
  return out;
}

std::string levelPanel(const BalanceReport& report, double top) {
  std::string out = text(kLabelX, top - 14, "Seat level over match time: median (line) and quartiles (band)",
                         "font-size=\"14\" font-weight=\"bold\" fill=\"#24292f\"");
  const double x0 = kPanelX, width = kWidth - kPanelX - kLabelX, bottom = top + kCurveHeight;
  // Must come before the scales are worked out: with no samples loLevel would stay at its starting
  // 1e9.
  if (report.levelCurve.empty()) return out + text(x0, top + 20, "no level samples", "font-size=\"12\" fill=\"#6e7781\"");
  double hiLevel = 0, loLevel = 1e9, lastT = 0;
  for (const LevelPoint& p : report.levelCurve) {
    hiLevel = std::max(hiLevel, p.q3);
    loLevel = std::min(loLevel, p.q1);
    lastT = std::max(lastT, p.t);
  }
  double yStep = tickStep(hiLevel - loLevel);
  // The lower bound on yHi keeps the axis at least one step high, so Y never divides by zero. A
  // curve flat at 5 gets 5 to 6; levels from 3 to 41 get a step of 10 and an axis from 0 to 50.
  double yLo = std::floor(loLevel / yStep) * yStep, yHi = std::max(std::ceil(hiLevel / yStep) * yStep, yLo + yStep);
  double tStep = tickStep(lastT);
  // The floor of 1e-9 covers a curve whose only time is 0, which then lands on x0.
  auto X = [&](double t) { return x0 + t / std::max(lastT, 1e-9) * width; };
  // SVG's y grows downwards, hence the subtraction: yLo lies on bottom and yHi on top.
  auto Y = [&](double level) { return bottom - (level - yLo) / (yHi - yLo) * kCurveHeight; };
  // The half step of slack keeps the topmost line when the repeated additions overshoot yHi by a
  // rounding error.
  for (double v = yLo; v <= yHi + yStep / 2; v += yStep) {
    out += line(x0, Y(v), x0 + width, Y(v), kGrid);
    out += text(x0 - 8, Y(v) + 4, label(v, yStep), "text-anchor=\"end\" font-size=\"11\" fill=\"#57606a\"");
  }
  for (double t = 0; t <= lastT + tStep / 2; t += tStep)
    out += text(X(t), bottom + 16, label(t, tStep) + " s", "text-anchor=\"middle\" font-size=\"11\" fill=\"#57606a\"");
  out += text(x0 - 40, top + kCurveHeight / 2, "level", "text-anchor=\"end\" font-size=\"12\" fill=\"#57606a\"");
  std::string band, median;
  for (const LevelPoint& p : report.levelCurve) band += num(X(p.t)) + "," + num(Y(p.q3)) + " ";
  // The outline runs forward along the upper quartile and back along the lower one, so the polygon
  // closes without crossing itself. Points are joined in stored order, so the curve must be sorted
  // by time.
  for (auto it = report.levelCurve.rbegin(); it != report.levelCurve.rend(); ++it) band += num(X(it->t)) + "," + num(Y(it->q1)) + " ";
  for (const LevelPoint& p : report.levelCurve) median += num(X(p.t)) + "," + num(Y(p.median)) + " ";
  // The band is painted before the median, which would otherwise be hidden under it.
  out += "<polygon points=\"" + band + "\" fill=\"" + kCurveBand + "\" stroke=\"none\"/>\n";
  out += "<polyline points=\"" + median + "\" fill=\"none\" stroke=\"" + kCurveLine + "\" stroke-width=\"2.5\"/>\n";
  out += line(x0, bottom, x0 + width, bottom, kInk);
  return out;
}
}  // namespace

std::string reportSvg(const BalanceReport& report) {
  // At least one row is reserved, so the note about no upgrades has room when the list is empty.
  const double rows = std::max<double>(1, static_cast<double>(report.upgrades.size()));
  const double effectsBottom = kTop + kRowHeight * rows;
  const double curveTop = effectsBottom + kAxisSpace + kCurveGap;
  // The height goes into the opening tag, so the whole layout is computed before anything is
  // drawn. Ten upgrades give effectsBottom 352, curveTop 462 and height 732.
  const double height = curveTop + kCurveHeight + kBottom;
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(kWidth) + "\" height=\"" + num(height) +
                    "\" viewBox=\"0 0 " + num(kWidth) + " " + num(height) + "\" font-family=\"DejaVu Sans, Arial, sans-serif\">\n";
  // Comes first so that it lies behind everything; an SVG has no background of its own.
  out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  out += text(kLabelX, 30, "Upgrade effects: units that hold it minus units that do not (95 % intervals)",
              "font-size=\"17\" font-weight=\"bold\" fill=\"#24292f\"");
  std::string who = report.withPlayer ? "the autopilot in seat 0, bots in the others" : "bots in all twelve seats";
  out += text(kLabelX, 52, std::to_string(report.matches) + " matches of " + label(report.seconds, 1) + " s, " + who + ".",
              "font-size=\"12\" fill=\"#57606a\"");
  out += text(kLabelX, 70,
              "Green: shown to help; red: shown to hurt; grey: not shown; faint and grey: a group of fewer than " +
                  std::to_string(kSteadyUnits) + " units, cut at the panel's edge.",
              "font-size=\"12\" fill=\"#57606a\"");
  if (report.upgrades.empty())
    out += text(kLabelX, kTop + 16, "No upgrade was granted.", "font-size=\"13\" fill=\"#6e7781\"");
  else
    out += effectPanels(report, effectsBottom);
  // Drawn whether or not any upgrade was granted, as the level curve does not depend on the rows
  // above.
  out += levelPanel(report, curveTop);
  out += "</svg>\n";
  return out;
}

}  // namespace sim
