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
    IShellWindows* windows = NULL;
    IDispatch* desktop = NULL;
    IServiceProvider* provider = NULL;
    IShellBrowser* browser = NULL;
    IShellView* view = NULL;
    IDispatch* background = NULL;
    IShellFolderViewDual* folderView = NULL;
    IDispatch* application = NULL;
    IShellDispatch2* shell = NULL;
    VARIANT location, none, arguments, show;
    VariantInit(&location);
    VariantInit(&none);
    VariantInit(&arguments);
    VariantInit(&show);
    location.vt = VT_I4;
    location.lVal = CSIDL_DESKTOP;
    long window = 0;
    HRESULT result = E_FAIL;

    // The documented way from an elevated process to the desktop's shell:
    // its window, its browser, the view's background object, its application.
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellWindows, NULL, CLSCTX_LOCAL_SERVER,
                                   IID_IShellWindows, (void**)&windows)) &&
        windows->FindWindowSW(&location, &none, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH,
                              &desktop) == S_OK &&
        desktop != NULL &&
        SUCCEEDED(desktop->QueryInterface(IID_IServiceProvider, (void**)&provider)) &&
        SUCCEEDED(provider->QueryService(SID_STopLevelBrowser, IID_IShellBrowser,
                                         (void**)&browser)) &&
        SUCCEEDED(browser->QueryActiveShellView(&view)) &&
        SUCCEEDED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, (void**)&background)) &&
        SUCCEEDED(background->QueryInterface(IID_IShellFolderViewDual, (void**)&folderView)) &&
        SUCCEEDED(folderView->get_Application(&application)) &&
        SUCCEEDED(application->QueryInterface(IID_IShellDispatch2, (void**)&shell))) {
        BSTR file = WideText(path);
        arguments.vt = VT_BSTR;
        arguments.bstrVal = WideText(parameters);
        show.vt = VT_I4;
        show.lVal = SW_SHOWNORMAL;
        if (file != NULL && arguments.bstrVal != NULL)
            result = shell->ShellExecute(file, arguments, none, none, show);
        SysFreeString(file);
        SysFreeString(arguments.bstrVal);
    }

    IUnknown* held[] = {shell, application, folderView, background, view,
                        browser, provider, desktop, windows};
    for (unsigned i = 0; i < sizeof held / sizeof held[0]; i++)
        if (held[i] != NULL)
            held[i]->Release();
    return SUCCEEDED(result);
}

void LaunchProduct()
{
    if (Description.launchFileIndex < 0)
        return;
    Sleep(200);
    char path[PathSize];
    ZeroMemory(path, sizeof path);
    if (!JoinPath(path, InstallDir, Description.files.fileName[Description.launchFileIndex]))
        return;
    if (!StartThroughShell(path, Description.launchParameters))
        ShellExecuteA(NULL, "open", path, Description.launchParameters, NULL, SW_SHOWNORMAL);
}
