// The owners of Windows handles, one small type per kind: each releases what it holds once, on every path.
//
// Kernel objects (files, processes, threads, events) and the two handles of a
// started process; find handles; WinInet handles; GDI objects (fonts,
// brushes, bitmaps) and device contexts, with an object selected into one
// restored before either goes; the shell's item lists and other memory it
// hands over; COM interfaces; window hooks.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <shtypes.h>

#include <memory>
#include <type_traits>

// ---- Kernel handles ----

struct CloseKernelHandle {
    void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};
struct CloseFindHandle {
    void operator()(HANDLE handle) const noexcept { FindClose(handle); }
};

// A HANDLE closed by `Closer`. Windows reports "no handle" either as null or
// as INVALID_HANDLE_VALUE; the owner takes both as empty and closes neither.
template <class Closer>
class BasicHandle {
public:
    BasicHandle() = default;
    explicit BasicHandle(HANDLE handle) : handle_(handle) {}
    ~BasicHandle() { Reset(); }

    BasicHandle(const BasicHandle&) = delete;
    BasicHandle& operator=(const BasicHandle&) = delete;
    BasicHandle(BasicHandle&& other) noexcept : handle_(other.Release()) {}
    BasicHandle& operator=(BasicHandle&& other) noexcept
    {
        if (this != &other) Reset(other.Release());
        return *this;
    }

    HANDLE Get() const { return Valid() ? handle_ : nullptr; }
    bool Valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    explicit operator bool() const { return Valid(); }

    HANDLE Release()
    {
        HANDLE handle = Get();
        handle_ = nullptr;
        return handle;
    }

    void Reset(HANDLE handle = nullptr)
    {
        if (Valid()) Closer()(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_ = nullptr;
};

// File, process, thread, event: CloseHandle.
using Handle = BasicHandle<CloseKernelHandle>;
// FindFirstFile's search: FindClose.
using FindHandle = BasicHandle<CloseFindHandle>;

// What CreateProcess hands back in a PROCESS_INFORMATION: both handles,
// closed together, and the process's id.
struct ProcessHandles {
    ProcessHandles() = default;
    explicit ProcessHandles(const PROCESS_INFORMATION& info)
        : process(info.hProcess), thread(info.hThread), processId(info.dwProcessId)
    {
    }
    Handle process;
    Handle thread;
    DWORD processId = 0;
};

// ---- WinInet ----

// InternetCloseHandle, defined in handles_win.cpp: wininet.h stays out of
// this header, which files that use WinHTTP include too.
struct CloseInternetHandle {
    void operator()(void* handle) const noexcept;
};
// A root, connection or request handle; HINTERNET is a plain pointer.
using InternetHandle = std::unique_ptr<void, CloseInternetHandle>;

// ---- GDI ----

struct DeleteGdiObject {
    void operator()(HGDIOBJ object) const noexcept { DeleteObject(object); }
};
template <class GdiHandle>
using GdiObject = std::unique_ptr<std::remove_pointer_t<GdiHandle>, DeleteGdiObject>;
using FontHandle = GdiObject<HFONT>;
using BrushHandle = GdiObject<HBRUSH>;
using BitmapHandle = GdiObject<HBITMAP>;

// A memory device context (CreateCompatibleDC): DeleteDC.
struct DeleteDeviceContext {
    void operator()(HDC dc) const noexcept { DeleteDC(dc); }
};
using MemoryDc = std::unique_ptr<std::remove_pointer_t<HDC>, DeleteDeviceContext>;

// An object selected into a device context for as long as this lives; the
// object it replaced goes back in when it ends. Declared after the owners of
// the context and the object, it ends first, so neither is deleted while
// selected.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object)
        : dc_(dc), previous_(dc && object ? SelectObject(dc, object) : nullptr)
    {
    }
    ~SelectedObject()
    {
        if (previous_) SelectObject(dc_, previous_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// A window's device context, or the screen's for no window (GetDC): ReleaseDC.
class WindowDc {
public:
    explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDc()
    {
        if (dc_) ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// The device context of WM_PAINT (BeginPaint): EndPaint.
class PaintDc {
public:
    explicit PaintDc(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
    ~PaintDc() { EndPaint(window_, &paint_); }
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;
    HDC Get() const { return dc_; }
    // What needs painting, in client coordinates.
    const RECT& Area() const { return paint_.rcPaint; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// ---- The shell and COM ----

struct FreeCoTaskMemory {
    void operator()(void* memory) const noexcept { CoTaskMemFree(memory); }
};
// Memory the shell or COM allocates for the caller: CoTaskMemFree.
template <class T>
using CoTaskMemory = std::unique_ptr<T, FreeCoTaskMemory>;
// An item list (PIDL) such as SHBrowseForFolder returns.
using ItemList = CoTaskMemory<std::remove_pointer_t<PIDLIST_ABSOLUTE>>;

struct ReleaseComObject {
    void operator()(IUnknown* object) const noexcept { object->Release(); }
};
// A COM interface pointer: Release.
template <class Interface>
using ComObject = std::unique_ptr<Interface, ReleaseComObject>;

// ---- Window hooks ----

struct RemoveWindowsHook {
    void operator()(HHOOK hook) const noexcept { UnhookWindowsHookEx(hook); }
};
// A hook set with SetWindowsHookEx: UnhookWindowsHookEx.
using HookHandle = std::unique_ptr<std::remove_pointer_t<HHOOK>, RemoveWindowsHook>;
