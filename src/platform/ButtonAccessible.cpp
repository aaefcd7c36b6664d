/*
 * Answers a screen reader that asks about a button of the toolkit's own class. WM_GETOBJECT
 * reaches AnswerButtonObject, which has Windows make its standard object for the window, wraps it
 * in a ButtonObject and returns that to the reader. The wrapper answers role, name and default
 * action for the button itself and hands the other questions, and those about child elements, to
 * the wrapped object. Both live by COM reference counts: the reader may hold the wrapper long
 * after the message was answered, and the wrapper holds the system's object until its own last
 * reference goes.
 */
#include "ButtonAccessible.h"

#include <oleacc.h>

#include <string>

#include "TextFile.h"

namespace plat {

namespace {

// A caller names the object itself by this id; with another id the question is about a child
// element and goes to inner_.
bool IsSelf(const VARIANT& v) { return v.vt == VT_I4 && v.lVal == CHILDID_SELF; }

// SysAllocStringLen copies the text, and the caller of the COM method frees the copy. An empty
// text still gives a non-null BSTR, so null means that memory ran out, which the getters report as
// E_OUTOFMEMORY.
BSTR Bstr(const std::string& text) {
    const std::wstring w = Widen(text);
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

// Forwards everything to the system's object but what makes it a button.
class ButtonObject : public IAccessible {
public:
    // Takes over the reference that inner comes with, without an AddRef; the destructor gives it
    // back.
    ButtonObject(HWND button, IAccessible* inner, std::function<void()> press)
        : button_(button), inner_(inner), press_(std::move(press)) {}

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        // The three interfaces form one inheritance chain, so a single pointer serves them.
        // Another interface is refused even where inner_ has it, as its pointer would lead past
        // this wrapper.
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
        // The count is returned from n, because refs_ is gone once the object has deleted itself.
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

    // IAccessible: what makes it a button.
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT id, VARIANT* role) override {
        if (!IsSelf(id)) return inner_->get_accRole(id, role);
        if (!role) return E_POINTER;
        VariantInit(role);
        role->vt = VT_I4;
        role->lVal = ROLE_SYSTEM_PUSHBUTTON;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT id, BSTR* name) override {
        if (!IsSelf(id)) return inner_->get_accName(id, name);
        if (!name) return E_POINTER;
        // Room for 255 characters and the terminator; a longer caption is cut.
        char text[256] = {};
        GetWindowTextA(button_, text, sizeof text);
        std::string shown;
        // A single & marks the mnemonic and is dropped, a double one stands for a real &: "&Save
        // && Quit" is read as "Save & Quit". A lone & at the end is dropped too.
        for (const char* c = text; *c; ++c) {
            if (*c == '&') {
                if (c[1] != '&') continue;
                ++c;
            }
            shown += *c;
        }
        *name = Bstr(shown);
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT id, BSTR* action) override {
        if (!IsSelf(id)) return inner_->get_accDefaultAction(id, action);
        if (!action) return E_POINTER;
        *action = Bstr("Press");
        return *action ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT id) override {
        if (!IsSelf(id)) return inner_->accDoDefaultAction(id);
        // Checked at the time of the call, as a reader may still hold the object when the button
        // has been hidden, disabled or destroyed; for a destroyed window IsWindowVisible returns
        // FALSE.
        if (!IsWindowVisible(button_) || !IsWindowEnabled(button_)) return E_FAIL;
        if (press_) press_();
        return S_OK;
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
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT id, VARIANT* s) override { return inner_->get_accState(id, s); }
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
    // Private, so that the object ends through Release and not by a delete elsewhere.
    virtual ~ButtonObject() { inner_->Release(); }

    LONG refs_ = 1;
    HWND button_;
    IAccessible* inner_;
    std::function<void()> press_;
};

} // namespace

LRESULT AnswerButtonObject(HWND button, WPARAM wp, LPARAM lp, std::function<void()> press) {
    // OBJID_CLIENT is a negative 32-bit number. Cut to LONG, lp compares equal however its upper
    // half is filled in a 64-bit program.
    if (static_cast<LONG>(lp) != OBJID_CLIENT) return 0;
    IAccessible* inner = nullptr;
    if (FAILED(CreateStdAccessibleObject(button, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&inner))) ||
        !inner)
        return 0;
    auto* object = new ButtonObject(button, inner, std::move(press));
    const LRESULT r = LresultFromObject(IID_IAccessible, wp, static_cast<IAccessible*>(object));
    object->Release(); // LresultFromObject holds its own reference
    return r;
}

} // namespace plat
