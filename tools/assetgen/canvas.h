#pragma once

// A small RGBA raster with anti-aliased shapes, gradients and text: enough to
// paint every 2D picture of the pack from code. Coordinates are pixels with
// the origin at the top left; shapes are blended "over" what is there.

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;  // 0..1
};

Rgba rgb(int r, int g, int b, double a = 1.0);
Rgba mix(Rgba a, Rgba b, double t);
Rgba shade(Rgba c, double factor);  // darker below 1, lighter above

struct Point {
    double x = 0, y = 0;
};

// Deterministic noise so the pack is the same bytes on every run.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1) {}
    double next();                                           // [0, 1)
    double valueAt(double x, double y, double scale) const;  // smooth value noise in [0, 1)

private:
    std::uint32_t state_;
    std::uint32_t seed0_ = 0x9e3779b9u;
};

class Font;

class Canvas {
public:
    Canvas(int width, int height, Rgba fill = Rgba{0, 0, 0, 0});

    int width() const { return width_; }
    int height() const { return height_; }
    Rgba pixel(int x, int y) const;
    void blend(int x, int y, Rgba c, double coverage);
    void set(int x, int y, Rgba c);

    void fill(Rgba c);
    void verticalGradient(Rgba top, Rgba bottom, double y0 = 0, double y1 = -1);
    void radialGradient(Point centre, double radius, Rgba inner, Rgba outer);

    // Shapes by signed distance; a soft edge of one pixel gives anti-aliasing.
    void rect(double x0, double y0, double x1, double y1, Rgba c);
    void roundedRect(double x0, double y0, double x1, double y1, double radius, Rgba c);
    void roundedRectOutline(double x0, double y0, double x1, double y1, double radius,
                            double thickness, Rgba c);
    void circle(Point centre, double radius, Rgba c);
    void ring(Point centre, double radius, double thickness, Rgba c);
    void line(Point a, Point b, double thickness, Rgba c);
    void polygon(const std::vector<Point>& points, Rgba c);
    // Vertical gradient clipped to a rounded rectangle.
    void roundedRectGradient(double x0, double y0, double x1, double y1, double radius, Rgba top,
                             Rgba bottom);
    // Speckles of noise over the whole canvas (dirt, wood, metal grain).
    void grain(Noise& noise, double amount, double scale = 1.0);

    // Text with its baseline-left at (x, y); returns the advance in pixels.
    double text(const Font& font, double pixelHeight, double x, double y, const std::string& s,
                Rgba c);
    double textWidth(const Font& font, double pixelHeight, const std::string& s) const;
    // Centred on (cx, cy), fitted so it is at most maxWidth wide.
    void textCentred(const Font& font, double pixelHeight, double cx, double cy,
                     const std::string& s, Rgba c, double maxWidth = 1e9, double outline = 0,
                     Rgba outlineColour = Rgba{0, 0, 0, 1});

    void blit(const Canvas& src, int dx, int dy);
    Canvas scaled(int width, int height) const;  // box filter down, bilinear up
    Canvas flippedH() const;

    bool savePng(const std::string& path) const;
    bool saveJpeg(const std::string& path, int quality = 90) const;

    const std::vector<std::uint8_t> rgba8() const;

private:
    template <class Sdf>
    void paintSdf(double x0, double y0, double x1, double y1, Rgba c, Sdf sdf);

    int width_, height_;
    std::vector<Rgba> pixels_;
};

// A TrueType face loaded from a file (the system's DejaVu faces).
class Font {
public:
    explicit Font(const std::string& path);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    bool ok() const { return ok_; }
    const void* info() const { return info_; }

private:
    std::vector<unsigned char> data_;
    void* info_ = nullptr;
    bool ok_ = false;
};

}  // namespace assetgen
