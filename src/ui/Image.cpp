#include "Controls.h"
#include "ControlHelpers.h"

#include "Application.h"
#include "PngImage.h"

namespace plat {

int PictureSizeForDpi(int dpi) {
    for (int i = 0; i < 4; ++i)
        if (dpi <= kDesignDpi + 24 * i) return i;
    return 4;
}

Image::Image(const ImageArgs& a) : bitmapId_(a.bitmapId) {
    HWND h = CreateStandard("STATIC", SS_BITMAP | SS_REALSIZECONTROL, 0, a.parent, a.bounds, "");
    Attach(h, a.parent, a.align, a.bounds);
    LoadPicture();
}

Image::~Image() {
    if (bitmap_) DeleteObject(bitmap_);
}

void Image::Rescale() {
    Control::Rescale();
    LoadPicture();
}

void Image::LoadPicture() {
    const int dpi = Dpi();
    int size = PictureSizeForDpi(dpi);
    // The larger sizes are kept as PNG; where Windows cannot decode one, the
    // 100 % bitmap is stretched rather than none shown.
    HBITMAP kept = size > 0 ? LoadPngResource(App().Instance(), bitmapId_ + size) : nullptr;
    if (!kept) {
        size = 0;
        kept = static_cast<HBITMAP>(
            LoadImageA(App().Instance(), MAKEINTRESOURCEA(bitmapId_), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    }
    if (!kept) return;
    BITMAP bm{};
    GetObjectA(kept, sizeof bm, &bm);
    // The picture at 96 dpi, scaled: the size the layout was made for.
    const int w = ScaleToDpi(UnscaleFromDpi(bm.bmWidth, kDesignDpi + 24 * size), dpi);
    const int h = ScaleToDpi(UnscaleFromDpi(bm.bmHeight, kDesignDpi + 24 * size), dpi);
    HBITMAP shown = kept;
    if (w != bm.bmWidth || h != bm.bmHeight) {
        // Between the kept sizes: the next larger one, shrunk smoothly
        // (above the largest, that one stretched).
        WindowDC screen(nullptr);
        HDC from = CreateCompatibleDC(screen.get());
        HDC to = CreateCompatibleDC(screen.get());
        shown = CreateCompatibleBitmap(screen.get(), w, h);
        HGDIOBJ oldFrom = SelectObject(from, kept);
        HGDIOBJ oldTo = SelectObject(to, shown);
        SetStretchBltMode(to, HALFTONE);
        SetBrushOrgEx(to, 0, 0, nullptr);
        StretchBlt(to, 0, 0, w, h, from, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
        DeleteDC(from);
        DeleteDC(to);
        DeleteObject(kept);
    }
    // The control answers with the picture it showed: ours, or a copy it made.
    HGDIOBJ previous = reinterpret_cast<HGDIOBJ>(
        SendMessageA(hwnd_, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(shown)));
    if (previous && previous != bitmap_) DeleteObject(previous);
    if (bitmap_) DeleteObject(bitmap_);
    bitmap_ = shown;
    bounds_.w = w;
    bounds_.h = h;
    if (parent_) parent_->ChildResized(this);
}

} // namespace plat
