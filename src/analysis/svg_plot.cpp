#include "analysis/svg_plot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace kyrin {

namespace {

constexpr double Width = 860;
constexpr double Height = 560;
constexpr double Left = 90;
constexpr double Right = 640;  // the legend sits to the right of the plot area
constexpr double Top = 50;
constexpr double Bottom = 490;

std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

bool Plottable(const PlotPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && p.x > 0.0 && p.y > 0.0;
}

// Whole decades around the values, at least one.
struct DecadeRange {
    int low = 0;
    int high = 1;
};
DecadeRange Decades(double lo, double hi) {
    DecadeRange r{static_cast<int>(std::floor(std::log10(lo))), static_cast<int>(std::ceil(std::log10(hi)))};
    if (r.high <= r.low) r.high = r.low + 1;
    return r;
}

// "10" with the exponent raised.
std::string DecadeLabel(double x, double y, int exponent, const char* anchor) {
    return "<text x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" text-anchor=\"" + anchor +
           "\" font-size=\"13\">10<tspan dy=\"-6\" font-size=\"10\">" + std::to_string(exponent) +
           "</tspan></text>\n";
}

}  // namespace

std::string PlotColour(int colour) {
    static constexpr std::array<const char*, 12> Palette{"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728",
                                                         "#9467bd", "#8c564b", "#e377c2", "#7f7f7f",
                                                         "#bcbd22", "#17becf", "#393b79", "#637939"};
    return Palette[static_cast<size_t>(colour) % Palette.size()];
}

std::string RenderLogLogSvg(const LogLogPlot& plot) {
    double xLo = INFINITY, xHi = 0, yLo = INFINITY, yHi = 0;
    for (const PlotSeries& s : plot.series)
        for (const PlotPoint& p : s.points)
            if (Plottable(p)) {
                xLo = std::min(xLo, p.x), xHi = std::max(xHi, p.x);
                yLo = std::min(yLo, p.y), yHi = std::max(yHi, p.y);
            }
    const bool empty = !(xHi > 0);
    const DecadeRange xd = empty ? DecadeRange{} : Decades(xLo, xHi);
    const DecadeRange yd = empty ? DecadeRange{} : Decades(yLo, yHi);
    const auto px = [&](double x) {
        return Left + (std::log10(x) - xd.low) / (xd.high - xd.low) * (Right - Left);
    };
    const auto py = [&](double y) {
        return Bottom - (std::log10(y) - yd.low) / (yd.high - yd.low) * (Bottom - Top);
    };

    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
        Number(Width) + "\" height=\"" + Number(Height) + "\" viewBox=\"0 0 " + Number(Width) + " " +
        Number(Height) +
        "\" font-family=\"sans-serif\">\n"
        "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg += "<text x=\"" + Number((Left + Right) / 2) +
           "\" y=\"28\" text-anchor=\"middle\" font-size=\"16\">" + Escaped(plot.title) + "</text>\n";

    // Grid: the decades darker than their multiples.
    const auto line = [&](double x1, double y1, double x2, double y2, const char* colour) {
        svg += "<line x1=\"" + Number(x1) + "\" y1=\"" + Number(y1) + "\" x2=\"" + Number(x2) + "\" y2=\"" +
               Number(y2) + "\" stroke=\"" + colour + "\"/>\n";
    };
    for (int e = xd.low; e <= xd.high; ++e) {
        for (int k = 2; k <= 9 && e < xd.high; ++k) {
            const double x = px(k * std::pow(10.0, e));
            line(x, Top, x, Bottom, "#eeeeee");
        }
        line(px(std::pow(10.0, e)), Top, px(std::pow(10.0, e)), Bottom, "#c8c8c8");
        svg += DecadeLabel(px(std::pow(10.0, e)), Bottom + 20, e, "middle");
    }
    for (int e = yd.low; e <= yd.high; ++e) {
        for (int k = 2; k <= 9 && e < yd.high; ++k) {
            const double y = py(k * std::pow(10.0, e));
            line(Left, y, Right, y, "#eeeeee");
        }
        line(Left, py(std::pow(10.0, e)), Right, py(std::pow(10.0, e)), "#c8c8c8");
        svg += DecadeLabel(Left - 8, py(std::pow(10.0, e)) + 5, e, "end");
    }
    svg += "<rect x=\"" + Number(Left) + "\" y=\"" + Number(Top) + "\" width=\"" + Number(Right - Left) +
           "\" height=\"" + Number(Bottom - Top) + "\" fill=\"none\" stroke=\"black\"/>\n";
    svg += "<text x=\"" + Number((Left + Right) / 2) + "\" y=\"" + Number(Bottom + 50) +
           "\" text-anchor=\"middle\" font-size=\"14\">" + Escaped(plot.xLabel) + "</text>\n";
    svg += "<text transform=\"translate(24 " + Number((Top + Bottom) / 2) +
           ") rotate(-90)\" text-anchor=\"middle\" font-size=\"14\">" + Escaped(plot.yLabel) + "</text>\n";
    if (empty)
        svg += "<text x=\"" + Number((Left + Right) / 2) + "\" y=\"" + Number((Top + Bottom) / 2) +
               "\" text-anchor=\"middle\" font-size=\"14\" fill=\"#808080\">no data to plot</text>\n";

    double legendY = Top + 10;
    for (const PlotSeries& s : plot.series) {
        const std::string colour = PlotColour(s.colour);
        std::string points;
        std::string dots;
        for (const PlotPoint& p : s.points) {
            if (!Plottable(p)) continue;
            points += Number(px(p.x)) + "," + Number(py(p.y)) + " ";
            if (s.markers)
                dots += "<circle cx=\"" + Number(px(p.x)) + "\" cy=\"" + Number(py(p.y)) +
                        "\" r=\"2.5\" fill=\"" + colour + "\"/>\n";
        }
        if (!points.empty())
            svg += "<polyline fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"1.5\" points=\"" +
                   points + "\"/>\n" + dots;
        svg += "<rect x=\"" + Number(Right + 20) + "\" y=\"" + Number(legendY - 1.5) +
               "\" width=\"25\" height=\"3\" fill=\"" + colour + "\"/>\n";
        // A series without a point to show (a constant channel) still says it is there.
        svg += "<text x=\"" + Number(Right + 52) + "\" y=\"" + Number(legendY + 4.5) +
               "\" font-size=\"13\">" + Escaped(s.name) + (points.empty() ? ", not plotted" : "") +
               "</text>\n";
        legendY += 20;
    }
    svg += "</svg>\n";
    return svg;
}

}  // namespace kyrin
