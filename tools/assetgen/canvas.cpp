/*
 * Rasterises shapes and text into a floating-point RGBA buffer and saves it as PNG or JPEG.
 * Colours carry straight alpha; shapes, gradients and text go through blend, which composites over
 * what is there, so call order is layer order. Shapes are given as a signed distance, negative
 * inside, that is turned into antialiased coverage. Noise supplies repeatable texture, Font holds
 * the stb_truetype data the text methods read, and conversion to 8 bits waits until rgba8.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace assetgen {

Rgba rgb(int r, int g, int b, double a) {
    return Rgba{r / 255.0, g / 255.0, b / 255.0, a};
}

Rgba mix(Rgba a, Rgba b, double t) {
    return Rgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                a.a + (b.a - a.a) * t};
}

// Up to 1 the factor darkens; above 1 its excess is the share of the way to white: f = 1.25 takes
// 0.5 to 0.5 + 0.5 * 0.25 = 0.625, and 2 or more gives white. Alpha is kept.
Rgba shade(Rgba c, double f) {
    if (f <= 1) return Rgba{c.r * f, c.g * f, c.b * f, c.a};
    double t = std::min(1.0, f - 1);
    return Rgba{c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

double Noise::next() {
    // xorshift32
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return (state_ >> 8) * (1.0 / 16777216.0);
}

namespace {
// Gives each lattice point a fixed value in [0, 1). The arithmetic is unsigned, so negative
// coordinates and overflow wrap predictably.
double hash2(int x, int y, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xffffff) / 16777216.0;
}
// The slope is 0 at both ends, so neighbouring noise cells join without a crease.
double smooth(double t) {
    return t * t * (3 - 2 * t);
}
}  // namespace

// Blends the hashed values of the four surrounding lattice points. It reads seed0_ rather than
// state_, so a position keeps its value however often next has been called. With scale 8, x = 20
// is lattice 2.5: cell 2, weight 0.5.
double Noise::valueAt(double x, double y, double scale) const {
    x /= scale;
    y /= scale;
    int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    double tx = smooth(x - xi), ty = smooth(y - yi);
    double a = hash2(xi, yi, seed0_), b = hash2(xi + 1, yi, seed0_);
    double c = hash2(xi, yi + 1, seed0_), d = hash2(xi + 1, yi + 1, seed0_);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

Canvas::Canvas(int width, int height, Rgba fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, fill) {}

Rgba Canvas::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Rgba{0, 0, 0, 0};
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

void Canvas::set(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * width_ + x] = c;
}

// Source-over with straight alpha: colours are weighted by alpha, summed and divided by the
// resulting alpha. Half-transparent white over opaque black gives 0.5 grey at alpha 1; over an
// empty pixel the source colour survives unchanged.
void Canvas::blend(int x, int y, Rgba c, double coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    double a = std::clamp(c.a * coverage, 0.0, 1.0);
    if (a <= 0) return;
    Rgba& d = pixels_[static_cast<std::size_t>(y) * width_ + x];
    double outA = a + d.a * (1 - a);
    if (outA <= 0) return;
    d.r = (c.r * a + d.r * d.a * (1 - a)) / outA;
    d.g = (c.g * a + d.g * d.a * (1 - a)) / outA;
    d.b = (c.b * a + d.b * d.a * (1 - a)) / outA;
    d.a = outA;
}

void Canvas::fill(Rgba c) {
    std::fill(pixels_.begin(), pixels_.end(), c);
}

void Canvas::verticalGradient(Rgba top, Rgba bottom, double y0, double y1) {
    if (y1 < 0) y1 = height_;
    for (int y = 0; y < height_; ++y) {
        // Sampled at the pixel centre: with y0 = 0 and y1 = 100, row 49 gets 0.495. The max avoids
        // dividing by zero for an empty span.
        double t = std::clamp((y + 0.5 - y0) / std::max(1.0, y1 - y0), 0.0, 1.0);
        Rgba c = mix(top, bottom, t);
        for (int x = 0; x < width_; ++x) blend(x, y, c, 1);
    }
}

// Everything beyond radius gets outer, so the whole canvas is painted, not just the disc. radius
// must not be 0.
void Canvas::radialGradient(Point centre, double radius, Rgba inner, Rgba outer) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            double d = std::hypot(x + 0.5 - centre.x, y + 0.5 - centre.y) / radius;
            blend(x, y, mix(inner, outer, std::clamp(d, 0.0, 1.0)), 1);
        }
}

// Samples sdf at pixel centres and takes 0.5 - d as coverage: full at -0.5, half on the edge, none
// at 0.5, so edges fade over one pixel. The box only limits the work and must enclose the shape;
// it is widened for the fade and clipped to the canvas.
template <class Sdf>
void Canvas::paintSdf(double x0, double y0, double x1, double y1, Rgba c, Sdf sdf) {
    int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
    int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    int ix1 = std::min(width_ - 1, static_cast<int>(std::ceil(x1)) + 1);
    int iy1 = std::min(height_ - 1, static_cast<int>(std::ceil(y1)) + 1);
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) {
            double d = sdf(x + 0.5, y + 0.5);
            double coverage = std::clamp(0.5 - d, 0.0, 1.0);
            if (coverage > 0) blend(x, y, c, coverage);
        }
}

namespace {
// Measures to a box shrunk by r on each side, then subtracts r, which rounds the corners. For a 10
// by 10 box with r = 2, the middle of a side gives 5 - 3 - 2 = 0 and the centre -3 - 2 = -5.
double roundedBoxSdf(double px, double py, double x0, double y0, double x1, double y1, double r) {
    double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    double hx = (x1 - x0) / 2 - r, hy = (y1 - y0) / 2 - r;
    double qx = std::abs(px - cx) - hx, qy = std::abs(py - cy) - hy;
    double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    double inside = std::min(std::max(qx, qy), 0.0);
    return outside + inside - r;
}
double segmentSdf(double px, double py, Point a, Point b) {
    double vx = b.x - a.x, vy = b.y - a.y, wx = px - a.x, wy = py - a.y;
    double len2 = vx * vx + vy * vy;
    // Clamping to the ends makes line caps round; a zero-length segment is treated as the point a.
    double t = len2 > 0 ? std::clamp((wx * vx + wy * vy) / len2, 0.0, 1.0) : 0;
    return std::hypot(wx - vx * t, wy - vy * t);
}
}  // namespace

void Canvas::rect(double x0, double y0, double x1, double y1, Rgba c) {
    roundedRect(x0, y0, x1, y1, 0, c);
}

void Canvas::roundedRect(double x0, double y0, double x1, double y1, double r, Rgba c) {
    // A radius over half the shorter side would give the inner box a negative size.
    r = std::min({r, (x1 - x0) / 2, (y1 - y0) / 2});
    paintSdf(x0, y0, x1, y1, c,
             [&](double px, double py) { return roundedBoxSdf(px, py, x0, y0, x1, y1, r); });
}

void Canvas::roundedRectOutline(double x0, double y0, double x1, double y1, double r, double t,
                                Rgba c) {
    r = std::min({r, (x1 - x0) / 2, (y1 - y0) / 2});
    paintSdf(x0, y0, x1, y1, c, [&](double px, double py) {
        // Shifts the distance so the band from -t to 0 counts as inside, which keeps the stroke
        // within the box. With t = 4, d = -2 gives -2, while d = 0 and d = -4 both give 0.
        return std::abs(roundedBoxSdf(px, py, x0, y0, x1, y1, r) + t / 2) - t / 2;
    });
}

void Canvas::roundedRectGradient(double x0, double y0, double x1, double y1, double r, Rgba top,
                                 Rgba bottom) {
    r = std::min({r, (x1 - x0) / 2, (y1 - y0) / 2});
    // Repeats the bounds and coverage of paintSdf because the colour changes by row here, while
    // paintSdf takes a single colour.
    int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    int iy1 = std::min(height_ - 1, static_cast<int>(std::ceil(y1)) + 1);
    int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
    int ix1 = std::min(width_ - 1, static_cast<int>(std::ceil(x1)) + 1);
    for (int y = iy0; y <= iy1; ++y) {
        Rgba c = mix(top, bottom, std::clamp((y + 0.5 - y0) / std::max(1.0, y1 - y0), 0.0, 1.0));
        for (int x = ix0; x <= ix1; ++x) {
            double d = roundedBoxSdf(x + 0.5, y + 0.5, x0, y0, x1, y1, r);
            double coverage = std::clamp(0.5 - d, 0.0, 1.0);
            if (coverage > 0) blend(x, y, c, coverage);
        }
    }
}

void Canvas::circle(Point p, double radius, Rgba c) {
    paintSdf(p.x - radius, p.y - radius, p.x + radius, p.y + radius, c,
             [&](double px, double py) { return std::hypot(px - p.x, py - p.y) - radius; });
}

// The stroke straddles the radius, unlike the rectangle outline: radius 10 with t = 4 covers 8 to
// 12.
void Canvas::ring(Point p, double radius, double t, Rgba c) {
    double outer = radius + t / 2;
    paintSdf(p.x - outer, p.y - outer, p.x + outer, p.y + outer, c, [&](double px, double py) {
        return std::abs(std::hypot(px - p.x, py - p.y) - radius) - t / 2;
    });
}

void Canvas::line(Point a, Point b, double t, Rgba c) {
    double r = t / 2;
    paintSdf(std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r,
             std::max(a.y, b.y) + r, c,
             [&](double px, double py) { return segmentSdf(px, py, a, b) - r; });
}

// Takes the distance to the nearest edge and signs it by an even-odd crossing test, so overlapping
// parts of a self-crossing outline can come out empty.
void Canvas::polygon(const std::vector<Point>& pts, Rgba c) {
    if (pts.size() < 3) return;
    double x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
    for (const Point& p : pts) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    paintSdf(x0, y0, x1, y1, c, [&](double px, double py) {
        double d = 1e30;
        bool inside = false;
        for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const Point& a = pts[i];
            const Point& b = pts[j];
            d = std::min(d, segmentSdf(px, py, a, b));
            // An edge counts only when its ends lie on different sides of the row. Horizontal
            // edges therefore drop out before the division by b.y - a.y.
            if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
        return inside ? -d : d;
    });
}

void Canvas::grain(Noise& noise, double amount, double scale) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            Rgba& p = pixels_[static_cast<std::size_t>(y) * width_ + x];
            // Smooth and per-pixel noise are mixed 60 to 40 and centred, so the shift stays within
            // half of amount either way. One n serves all three channels, which adds no colour
            // cast of its own.
            double n = (noise.valueAt(x, y, scale) * 0.6 + noise.next() * 0.4 - 0.5) * amount;
            p.r = std::clamp(p.r + n, 0.0, 1.0);
            p.g = std::clamp(p.g + n, 0.0, 1.0);
            p.b = std::clamp(p.b + n, 0.0, 1.0);
        }
}

// Must step exactly as text does, kerning included, because textCentred places its text by this
// width. Each byte is taken as one code point, so multi-byte UTF-8 is not decoded.
double Canvas::textWidth(const Font& font, double px, const std::string& s) const {
    if (!font.ok()) return 0;
    auto* info = static_cast<const stbtt_fontinfo*>(font.info());
    float scale = stbtt_ScaleForPixelHeight(info, static_cast<float>(px));
    double w = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        int advance, lsb;
        stbtt_GetCodepointHMetrics(info, static_cast<unsigned char>(s[i]), &advance, &lsb);
        w += advance * scale;
        if (i + 1 < s.size())
            w += scale * stbtt_GetCodepointKernAdvance(info, static_cast<unsigned char>(s[i]),
                                                       static_cast<unsigned char>(s[i + 1]));
    }
    return w;
}

// x is the pen start and y the baseline; the result is the distance the pen moved, or 0 for an
// unusable font.
double Canvas::text(const Font& font, double px, double x, double y, const std::string& s, Rgba c) {
    if (!font.ok()) return 0;
    auto* info = static_cast<const stbtt_fontinfo*>(font.info());
    float scale = stbtt_ScaleForPixelHeight(info, static_cast<float>(px));
    double pen = x;
    for (std::size_t i = 0; i < s.size(); ++i) {
        int cp = static_cast<unsigned char>(s[i]);
        int advance, lsb;
        stbtt_GetCodepointHMetrics(info, cp, &advance, &lsb);
        // The fraction of the pen position goes into the glyph's rendering and the whole part into
        // baseX: pen 10.25 draws from column 10, shifted by 0.25. Vertically the baseline is
        // rounded to a whole pixel.
        float shiftX = static_cast<float>(pen - std::floor(pen));
        int gw, gh, xoff, yoff;
        unsigned char* bitmap = stbtt_GetCodepointBitmapSubpixel(info, scale, scale, shiftX, 0, cp,
                                                                 &gw, &gh, &xoff, &yoff);
        int baseX = static_cast<int>(std::floor(pen)) + xoff;
        int baseY = static_cast<int>(std::lround(y)) + yoff;
        for (int gy = 0; gy < gh; ++gy)
            for (int gx = 0; gx < gw; ++gx)
                blend(baseX + gx, baseY + gy, c, bitmap[gy * gw + gx] / 255.0);
        stbtt_FreeBitmap(bitmap, nullptr);
        pen += advance * scale;
        if (i + 1 < s.size())
            pen += scale *
                   stbtt_GetCodepointKernAdvance(info, cp, static_cast<unsigned char>(s[i + 1]));
    }
    return pen - x;
}

void Canvas::textCentred(const Font& font, double px, double cx, double cy, const std::string& s,
                         Rgba c, double maxWidth, double outline, Rgba outlineColour) {
    double w = textWidth(font, px, s);
    if (w > maxWidth && w > 0) {
        // Shrinks to fit: width 300 against a limit of 200 turns px 60 into 40. The new width is
        // the limit itself, since the metrics scale with px.
        px *= maxWidth / w;
        w = maxWidth;
    }
    // Cap height of these faces is about 0.72 of the pixel height.
    double baseline = cy + px * 0.36;
    double x = cx - w / 2;
    if (outline > 0) {
        // Copies at steps of 22.5 degrees around the text form the outline. They must come before
        // the fill, which they would otherwise cover.
        for (int k = 0; k < 16; ++k) {
            double a = k * 3.14159265358979 / 8;
            text(font, px, x + std::cos(a) * outline, baseline + std::sin(a) * outline, s,
                 outlineColour);
        }
    }
    text(font, px, x, baseline, s, c);
}

void Canvas::blit(const Canvas& src, int dx, int dy) {
    for (int y = 0; y < src.height_; ++y)
        for (int x = 0; x < src.width_; ++x) {
            Rgba p = src.pixel(x, y);
            blend(dx + x, dy + y, p, 1);
        }
}

Canvas Canvas::scaled(int w, int h) const {
    Canvas out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sx0 = x * static_cast<double>(width_) / w;
            double sx1 = (x + 1) * static_cast<double>(width_) / w;
            double sy0 = y * static_cast<double>(height_) / h;
            double sy1 = (y + 1) * static_cast<double>(height_) / h;
            if (sx1 - sx0 <= 1 && sy1 - sy0 <= 1) {
                // Enlarging: bilinear.
                double fx = (x + 0.5) * width_ / w - 0.5, fy = (y + 0.5) * height_ / h - 0.5;
                // fx counts from pixel centres and can fall below 0: doubling gives -0.25 at x =
                // 0, hence ix = -1 and tx = 0.75, so the lookup clamps to the border.
                int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
                double tx = fx - ix, ty = fy - iy;
                auto at = [&](int px, int py) {
                    return pixel(std::clamp(px, 0, width_ - 1), std::clamp(py, 0, height_ - 1));
                };
                out.set(x, y,
                        mix(mix(at(ix, iy), at(ix + 1, iy), tx),
                            mix(at(ix, iy + 1), at(ix + 1, iy + 1), tx), ty));
                continue;
            }
            // Averages every source pixel the output pixel touches, weighting colour by alpha so
            // transparent pixels do not darken edges. Opaque red averaged with one empty pixel
            // gives pure red at alpha 0.5.
            Rgba acc{0, 0, 0, 0};
            int n = 0;
            for (int sy = static_cast<int>(sy0);
                 sy < std::max(static_cast<int>(sy0) + 1, static_cast<int>(std::ceil(sy1))); ++sy)
                for (int sx = static_cast<int>(sx0);
                     sx < std::max(static_cast<int>(sx0) + 1, static_cast<int>(std::ceil(sx1)));
                     ++sx) {
                    Rgba p = pixel(sx, sy);
                    acc.r += p.r * p.a;
                    acc.g += p.g * p.a;
                    acc.b += p.b * p.a;
                    acc.a += p.a;
                    ++n;
                }
            if (acc.a > 0)
                out.set(x, y, Rgba{acc.r / acc.a, acc.g / acc.a, acc.b / acc.a, acc.a / n});
        }
    return out;
}

Canvas Canvas::flippedH() const {
    Canvas out(width_, height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) out.set(width_ - 1 - x, y, pixel(x, y));
    return out;
}

const std::vector<std::uint8_t> Canvas::rgba8() const {
    std::vector<std::uint8_t> out(pixels_.size() * 4);
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        const Rgba& p = pixels_[i];
        // Clamped before rounding because a value outside 0 to 255 would not survive the cast; 0.5
        // becomes 128.
        out[i * 4 + 0] = static_cast<std::uint8_t>(std::lround(std::clamp(p.r, 0.0, 1.0) * 255));
        out[i * 4 + 1] = static_cast<std::uint8_t>(std::lround(std::clamp(p.g, 0.0, 1.0) * 255));
        out[i * 4 + 2] = static_cast<std::uint8_t>(std::lround(std::clamp(p.b, 0.0, 1.0) * 255));
        out[i * 4 + 3] = static_cast<std::uint8_t>(std::lround(std::clamp(p.a, 0.0, 1.0) * 255));
    }
    return out;
}

bool Canvas::savePng(const std::string& path) const {
    std::vector<std::uint8_t> data = rgba8();
    return stbi_write_png(path.c_str(), width_, height_, 4, data.data(), width_ * 4) != 0;
}

bool Canvas::saveJpeg(const std::string& path, int quality) const {
    std::vector<std::uint8_t> rgba = rgba8();
    std::vector<std::uint8_t> rgbData(static_cast<std::size_t>(width_) * height_ * 3);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width_) * height_; ++i) {
        // JPEG has no alpha: composite over black.
        double a = rgba[i * 4 + 3] / 255.0;
        // Alpha 128 takes 200 to 200 * 128 / 255, which rounds to 100.
        for (int k = 0; k < 3; ++k)
            rgbData[i * 3 + k] = static_cast<std::uint8_t>(std::lround(rgba[i * 4 + k] * a));
    }
    return stbi_write_jpg(path.c_str(), width_, height_, 3, rgbData.data(), quality) != 0;
}

Font::Font(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    auto* info = new stbtt_fontinfo;
    // info keeps a pointer into data_, so those bytes must stay in place for as long as the font
    // is used. Index 0 picks the first face when the file is a collection.
    if (stbtt_InitFont(info, data_.data(), stbtt_GetFontOffsetForIndex(data_.data(), 0))) {
        info_ = info;
        ok_ = true;
    } else {
        delete info;
    }
}

Font::~Font() {
    delete static_cast<stbtt_fontinfo*>(info_);
}

}  // namespace assetgen
