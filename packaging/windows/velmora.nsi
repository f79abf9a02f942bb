; The Windows installer: velmora.exe in Program Files with the technicians'
; guide (Russian, English) beside it, Start-menu entries for both, an uninstaller. Nothing is
; written beside the program at run time: the file "velmora-installed" tells the program to keep Quorvel.ini in the user's
; %APPDATA%\Velmora instead of beside itself, as the portable zip does.
;   makensis -DVERSION=<version> -DSOURCE=<folder with velmora.exe> -DOUTFILE=<installer> velmora.nsi
; A 64-bit installer for a 64-bit program: it sees the 64-bit Program Files
; and registry as they are.
Target amd64-unicode
!include "MUI2.nsh"

Name "Velmora ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Velmora"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

; The guides' entries in the Start menu (Russian, English). ASCII names: Wine
; makes no file whose name its Unix locale cannot spell, and the Wine test
; would lose the entry.
!define GUIDE_LINK "$SMPROGRAMS\Velmora guide.lnk"
!define GUIDE_EN_LINK "$SMPROGRAMS\Velmora guide (English).lnk"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"
!insertmacro MUI_LANGUAGE "English"

Section "Velmora"
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File "${SOURCE}\velmora.exe"
    File "${SOURCE}\velmora-provision.exe"
    File "${SOURCE}\velmora-installed"
    File "${SOURCE}\velmora-guide-ru.txt"
    File "${SOURCE}\velmora-guide-en.txt"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortCut "$SMPROGRAMS\Velmora.lnk" "$INSTDIR\velmora.exe"
    CreateShortCut "${GUIDE_LINK}" "$INSTDIR\velmora-guide-ru.txt"
    CreateShortCut "${GUIDE_EN_LINK}" "$INSTDIR\velmora-guide-en.txt"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Velmora"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velmora.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The users' settings (%APPDATA%\Velmora\Quorvel.ini) are theirs: kept.
Section "Uninstall"
    SetShellVarContext all
    Delete "$SMPROGRAMS\Velmora.lnk"
    Delete "${GUIDE_LINK}"
    Delete "${GUIDE_EN_LINK}"
    Delete "$INSTDIR\velmora.exe"
    Delete "$INSTDIR\velmora-provision.exe"
    Delete "$INSTDIR\velmora-installed"
    Delete "$INSTDIR\velmora-guide-ru.txt"
    Delete "$INSTDIR\velmora-guide-en.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
