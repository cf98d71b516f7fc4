// The start of the installed product at the end of setup.
#include "setup.h"

#include <exdisp.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlobj.h>

#include "paths.h"
#include "setup_description.h"

// A new BSTR holding text, or null.
static BSTR WideText(const char* text)
{
    WCHAR wide[PathSize];
    ZeroMemory(wide, sizeof wide);
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide, PathSize) == 0)
        return NULL;
    return SysAllocString(wide);
}

// Asks the desktop's shell to start path, so that the product runs as the
// user who is logged on and not with setup's administrator rights. FALSE
// where no desktop shell answers.
BOOL StartThroughShell(const char* path, const char* parameters)
{
    // Every object on the way, released at the end in reverse order; all
    // null until obtained.
    union {
        IUnknown* held[9];
        struct {
            IShellDispatch2* shell;
            IDispatch* application;
            IShellFolderViewDual* folderView;
            IDispatch* background;
            IShellView* view;
            IShellBrowser* browser;
            IServiceProvider* provider;
            IDispatch* desktop;
            IShellWindows* windows;
        };
    } o;
    // Zero is VT_EMPTY: what VariantInit would make of them.
    VARIANT v[4];
    VARIANT& location = v[0];
    VARIANT& none = v[1];
    VARIANT& arguments = v[2];
    VARIANT& show = v[3];
    ZeroMemory(&o, sizeof o);
    ZeroMemory(v, sizeof v);
    location.vt = VT_I4;
    location.lVal = CSIDL_DESKTOP;
    long window = 0;
    HRESULT result = E_FAIL;

    // The documented way from an elevated process to the desktop's shell:
    // its window, its browser, the view's background object, its application.
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellWindows, NULL, CLSCTX_LOCAL_SERVER,
                                   IID_IShellWindows, (void**)&o.windows)) &&
        o.windows->FindWindowSW(&location, &none, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH,
                                &o.desktop) == S_OK &&
        o.desktop != NULL &&
        SUCCEEDED(o.desktop->QueryInterface(IID_IServiceProvider, (void**)&o.provider)) &&
        SUCCEEDED(o.provider->QueryService(SID_STopLevelBrowser, IID_IShellBrowser,
                                           (void**)&o.browser)) &&
        SUCCEEDED(o.browser->QueryActiveShellView(&o.view)) &&
        SUCCEEDED(o.view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, (void**)&o.background)) &&
        SUCCEEDED(o.background->QueryInterface(IID_IShellFolderViewDual, (void**)&o.folderView)) &&
        SUCCEEDED(o.folderView->get_Application(&o.application)) &&
        SUCCEEDED(o.application->QueryInterface(IID_IShellDispatch2, (void**)&o.shell))) {
        BSTR file = WideText(path);
        arguments.vt = VT_BSTR;
        arguments.bstrVal = WideText(parameters);
        show.vt = VT_I4;
        show.lVal = SW_SHOWNORMAL;
        if (file != NULL && arguments.bstrVal != NULL)
            result = o.shell->ShellExecute(file, arguments, none, none, show);
        SysFreeString(file);
        SysFreeString(arguments.bstrVal);
    }

    for (unsigned i = 0; i < sizeof o.held / sizeof o.held[0]; i++)
        if (o.held[i] != NULL)
            o.held[i]->Release();
    return SUCCEEDED(result);
}

void LaunchProduct()
{
    if (Description.launchFileIndex < 0)
        return;
    Sleep(200);
    char path[PathSize];
    ZeroMemory(path, sizeof path);
    if (!InInstallDir(path, Description.files.fileName[Description.launchFileIndex]))
        return;
    if (!StartThroughShell(path, Description.launchParameters))
        ShellExecuteA(NULL, "open", path, Description.launchParameters, NULL, SW_SHOWNORMAL);
}
