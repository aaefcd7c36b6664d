#include "PngImage.h"

#include "../platform/Handles.h"

#include <wincodec.h>

#include <algorithm>
#include <vector>

namespace plat {

HBITMAP DecodePng(const void* bytes, size_t size) {
    if (!bytes || size == 0 || size > MAXDWORD) return nullptr;
    // Already initialised on this thread is fine; a thread of the other
    // apartment kind can still create the factory.
    ComApartment com;
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    UINT w = 0, h = 0;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                factory.put_void())) ||
        FAILED(factory->CreateStream(stream.put())) ||
        FAILED(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(bytes)), static_cast<DWORD>(size))) ||
        FAILED(factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, decoder.put())) ||
        FAILED(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand)) ||
        FAILED(decoder->GetFrame(0, frame.put())) || FAILED(factory->CreateFormatConverter(converter.put())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)) ||
        FAILED(converter->GetSize(&w, &h)) || w == 0 || h == 0 || w > 4096 || h > 4096)
        return nullptr;

    // Shown as 24 bits: a 32-bit picture would be read for an alpha channel
    // it does not have. The decoder gives 32 (every version converts to it),
    // packed here a row at a time.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = static_cast<LONG>(w);
    info.bmiHeader.biHeight = -static_cast<LONG>(h); // top row first, as the decoder gives it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return nullptr;
    const UINT stride = (w * 3 + 3) & ~3u;
    std::vector<BYTE> row(w * 4);
    for (UINT y = 0; y < h; ++y) {
        const WICRect line{0, static_cast<INT>(y), static_cast<INT>(w), 1};
        if (FAILED(converter->CopyPixels(&line, w * 4, w * 4, row.data()))) {
            DeleteObject(bitmap);
            return nullptr;
        }
        BYTE* to = static_cast<BYTE*>(bits) + y * stride;
        for (UINT x = 0; x < w; ++x) std::copy_n(&row[x * 4], 3, to + x * 3);
    }
    return bitmap;
}

HBITMAP LoadPngResource(HINSTANCE module, int id) {
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), RT_RCDATA);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    return bytes ? DecodePng(bytes, SizeofResource(module, found)) : nullptr;
}

} // namespace plat
