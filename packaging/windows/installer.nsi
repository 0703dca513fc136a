; The Windows installer of tq7420-console, made by ./package.sh windows:
;   makensis -DVERSION=1.0 -DSTAGE=<installed tree> -DICON=<.ico> -DFILELIST=<uninstall list>
;            -DOUTFILE=<setup.exe> installer.nsi
; Licence page, the install folder, Start-menu entries for the console and its
; manual, an uninstaller that removes every file it installed. /S installs
; and uninstalls silently.
; 64-bit, as the programs are (NSIS's amd64 stubs; Unicode)
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"

!define NAME "tq7420-console"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${NAME}"

Name "TQ7420 console ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${NAME}"
InstallDirRegKey HKLM "Software\${NAME}" "InstallDir"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "tq7420-console"
VIAddVersionKey "FileDescription" "TQ7420 console setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "GPL-3.0-or-later"
VIAddVersionKey "CompanyName" "The tq7420-console developers"

!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

Section "Install"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File /r "${STAGE}/*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\TQ7420"
  CreateShortcut "$SMPROGRAMS\TQ7420\TQ7420 Console.lnk" "$INSTDIR\tq7420-console.exe"
  CreateShortcut "$SMPROGRAMS\TQ7420\TQ7420 Console manual.lnk" "$INSTDIR\manual\manual.html"
  CreateShortcut "$SMPROGRAMS\TQ7420\TQ7420 Console manual (English).lnk" "$INSTDIR\manual\manual_en.html"

  WriteRegStr HKLM "Software\${NAME}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "TQ7420 console"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The tq7420-console developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tq7420-console.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\TQ7420\TQ7420 Console.lnk"
  Delete "$SMPROGRAMS\TQ7420\TQ7420 Console manual.lnk"
  Delete "$SMPROGRAMS\TQ7420\TQ7420 Console manual (English).lnk"
  RMDir "$SMPROGRAMS\TQ7420"
  ; Every file and folder of the install; the folder itself goes when the
  ; user has put nothing of their own into it.
  !include "${FILELIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\${NAME}"
SectionEnd
