// Starts a setup program the way the updater does: ShellExecuteExW with the program and one
// parameters text, as written (run_installer.exe <program> <parameters>). Waits for it to end and
// exits with its exit code; 250 and up when it could not be started or waited for. Lets the Wine
// tests hand an installer an exact command line, which `wine <program> <arguments...>` can not.
#include <windows.h>
#include <shellapi.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 250;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = argv[1];
  info.lpParameters = argv[2];
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info) || info.hProcess == nullptr) return 251;
  DWORD status = 252;
  if (WaitForSingleObject(info.hProcess, INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(info.hProcess, &status)) {
    status = 253;
  }
  CloseHandle(info.hProcess);
  return static_cast<int>(status);
}
