#include "Accessible.h"
#include "../platform/SystemLibraries.h"

#include <commctrl.h>
#include <oleacc.h>

#include <cstring>
#include <string>

#include "../platform/TextFile.h"

namespace plat {

namespace {

bool IsSelf(const VARIANT& v) { return v.vt == VT_I4 && v.lVal == CHILDID_SELF; }

BSTR Bstr(const std::string& text) {
    const std::wstring w = Widen(text);
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

// Forwards everything to the system's object but what the traits change.
class WrappedObject : public IAccessible {
public:
    WrappedObject(HWND window, IAccessible* inner, AccessibleTraits traits)
        : window_(window), inner_(inner), traits_(std::move(traits)) {}

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IAccessible) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG n = InterlockedDecrement(&refs_);
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override { return inner_->GetTypeInfoCount(n); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT i, LCID l, ITypeInfo** t) override {
        return inner_->GetTypeInfo(i, l, t);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID r, LPOLESTR* n, UINT c, LCID l, DISPID* d) override {
        return inner_->GetIDsOfNames(r, n, c, l, d);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID d, REFIID r, LCID l, WORD f, DISPPARAMS* p, VARIANT* v, EXCEPINFO* e,
                                     UINT* a) override {
        return inner_->Invoke(d, r, l, f, p, v, e, a);
    }

    // IAccessible: what the traits change.
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT id, VARIANT* role) override {
        if (!IsSelf(id) || !traits_.role) return inner_->get_accRole(id, role);
        if (!role) return E_POINTER;
        VariantInit(role);
        role->vt = VT_I4;
        role->lVal = traits_.role;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT id, BSTR* name) override {
        if (!IsSelf(id) || !traits_.name) return inner_->get_accName(id, name);
        if (!name) return E_POINTER;
        *name = Bstr(traits_.name());
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT id, VARIANT* state) override {
        if (!IsSelf(id)) return inner_->get_accState(id, state);
        if (!state) return E_POINTER;
        VARIANT got;
        VariantInit(&got);
        long bits = SUCCEEDED(inner_->get_accState(id, &got)) && got.vt == VT_I4 ? got.lVal : 0;
        VariantClear(&got);
        // As the system tells of its own controls: a parent's hiding hides
        // it, a disabled one is unavailable, a button held down pressed.
        bits &= ~(STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_PRESSED);
        if (!IsWindowVisible(window_)) bits |= STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN;
        if (!IsWindowEnabled(window_)) bits |= STATE_SYSTEM_UNAVAILABLE;
        if (traits_.pushButton && (SendMessageA(window_, BM_GETSTATE, 0, 0) & BST_PUSHED)) bits |= STATE_SYSTEM_PRESSED;
        VariantInit(state);
        state->vt = VT_I4;
        state->lVal = bits;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT id, BSTR* action) override {
        if (!IsSelf(id) || !traits_.pushButton) return inner_->get_accDefaultAction(id, action);
        if (!action) return E_POINTER;
        *action = Bstr("Press");
        return *action ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT id) override {
        if (!IsSelf(id) || !traits_.pushButton) return inner_->accDoDefaultAction(id);
        if (!IsWindowVisible(window_) || !IsWindowEnabled(window_)) return E_FAIL;
        // Posted: whatever the press starts (a whole install) runs after
        // the reader's call has returned.
        return PostMessageA(window_, BM_CLICK, 0, 0) ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT id, BSTR* keys) override {
        return inner_->get_accKeyboardShortcut(id, keys);
    }

    // The rest as the system answers for the window.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** p) override { return inner_->get_accParent(p); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* n) override { return inner_->get_accChildCount(n); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT id, IDispatch** c) override { return inner_->get_accChild(id, c); }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT id, BSTR* v) override { return inner_->get_accValue(id, v); }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT id, BSTR* d) override {
        return inner_->get_accDescription(id, d);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT id, BSTR* h) override { return inner_->get_accHelp(id, h); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* f, VARIANT id, LONG* t) override {
        return inner_->get_accHelpTopic(f, id, t);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* id) override { return inner_->get_accFocus(id); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* id) override { return inner_->get_accSelection(id); }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT id) override { return inner_->accSelect(flags, id); }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* x, LONG* y, LONG* w, LONG* h, VARIANT id) override {
        return inner_->accLocation(x, y, w, h, id);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG dir, VARIANT start, VARIANT* end) override {
        return inner_->accNavigate(dir, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* id) override { return inner_->accHitTest(x, y, id); }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT id, BSTR n) override { return inner_->put_accName(id, n); }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT id, BSTR v) override { return inner_->put_accValue(id, v); }

private:
    virtual ~WrappedObject() { inner_->Release(); }

    LONG refs_ = 1;
    HWND window_;
    IAccessible* inner_;
    AccessibleTraits traits_;
};

const UINT_PTR kTraitsSubclass = 0x7456; // one subclass of ours per window
const char kTraitsProperty[] = "TvAccessibleTraits";

LRESULT CALLBACK TraitsSubclass(HWND window, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    auto* traits = static_cast<AccessibleTraits*>(GetPropA(window, kTraitsProperty));
    if (msg == WM_GETOBJECT && traits)
        if (const LRESULT r = AnswerAccessibleObject(window, wp, lp, *traits)) return r;
    if (msg == WM_NCDESTROY) {
        sys::RemoveWindowSubclass(window, TraitsSubclass, kTraitsSubclass);
        RemovePropA(window, kTraitsProperty);
        delete traits;
    }
    return sys::DefSubclassProc(window, msg, wp, lp);
}

} // namespace

LRESULT AnswerAccessibleObject(HWND window, WPARAM wp, LPARAM lp, const AccessibleTraits& traits) {
    if (static_cast<LONG>(lp) != OBJID_CLIENT) return 0;
    IAccessible* inner = nullptr;
    if (FAILED(sys::CreateStdAccessibleObject(window, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&inner))) ||
        !inner)
        return 0;
    auto* object = new WrappedObject(window, inner, traits);
    const LRESULT r = sys::LresultFromObject(IID_IAccessible, wp, static_cast<IAccessible*>(object));
    object->Release(); // LresultFromObject holds its own reference
    return r;
}

void SetAccessibleTraits(HWND window, AccessibleTraits traits) {
    if (auto* kept = static_cast<AccessibleTraits*>(GetPropA(window, kTraitsProperty))) {
        *kept = std::move(traits);
        return;
    }
    auto* kept = new AccessibleTraits(std::move(traits));
    if (!SetPropA(window, kTraitsProperty, kept)) {
        delete kept;
        return;
    }
    if (!sys::SetWindowSubclass(window, TraitsSubclass, kTraitsSubclass, 0))
        delete static_cast<AccessibleTraits*>(RemovePropA(window, kTraitsProperty));
}

std::string AsSentences(const std::string& text) {
    std::string out, line;
    bool continued = false; // the last line was a path broken after a backslash
    auto endLine = [&] {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) {
            line.clear();
            return;
        }
        if (!out.empty() && !continued) out += ' ';
        out += line.substr(start);
        continued = out.back() == '\\';
        if (!continued && !std::strchr(".:!?", out.back())) out += '.';
        line.clear();
    };
    for (char c : text) {
        if (c == '\r' || c == '\n')
            endLine();
        else
            line += c;
    }
    endLine();
    return out;
}

} // namespace plat
