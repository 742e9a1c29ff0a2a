# Writes one small two-sheet workbook with headless LibreOffice, driven through UNO, plain
# and protected with the password read from standard input, in each kind of protection
# LibreOffice writes into the folder named first:
#   plain.ods, aes.ods (ODF 1.2 and later: AES-256-CBC), blowfish.ods (ODF 1.1: Blowfish
#   CFB), plain.xls, rc4.xls (BIFF8 with RC4 CryptoAPI).
# Exits non-zero when LibreOffice cannot be started or refuses to save.
import os
import subprocess
import sys
import time

import uno
from com.sun.star.beans import PropertyValue


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def main():
    out = os.path.abspath(sys.argv[1])
    password = sys.stdin.readline().rstrip("\n")
    pipe = "soronea_fixtures_%d" % os.getpid()
    office = subprocess.Popen(
        ["soffice", "-env:UserInstallation=" + uno.systemPathToFileUrl(os.path.join(out, "lo-profile")),
         "--headless", "--invisible", "--norestore", "--accept=pipe,name=%s;urp;" % pipe],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        for _ in range(1200):  # a first start sets up its profile
            try:
                ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                break
            except Exception:
                time.sleep(0.1)
        else:
            sys.exit("LibreOffice did not answer")
        smgr = ctx.ServiceManager
        desktop = smgr.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (prop("Hidden", True),))
        sheets = doc.Sheets
        first = sheets.getByIndex(0)
        first.Name = "表1"
        first.getCellByPosition(0, 0).String = "保護"
        first.getCellByPosition(1, 1).Value = 42
        first.getCellByPosition(1, 1).CharWeight = 150.0  # bold
        sheets.insertNewByName("表2", 1)
        sheets.getByName("表2").getCellByPosition(0, 0).String = "二"

        def save(name, filter_name, protect):
            props = [prop("FilterName", filter_name)]
            if protect:
                props.append(prop("Password", password))
            doc.storeToURL(uno.systemPathToFileUrl(os.path.join(out, name)), tuple(props))

        save("plain.ods", "calc8", False)
        save("aes.ods", "calc8", True)
        save("plain.xls", "MS Excel 97", False)
        save("rc4.xls", "MS Excel 97", True)
        # Saved as ODF 1.1, a package is encrypted with Blowfish in CFB mode.
        provider = smgr.createInstanceWithContext("com.sun.star.configuration.ConfigurationProvider", ctx)
        odf = provider.createInstanceWithArguments(
            "com.sun.star.configuration.ConfigurationUpdateAccess",
            (prop("nodepath", "/org.openoffice.Office.Common/Save/ODF"),))
        odf.setPropertyValue("DefaultVersion", 2)
        odf.commitChanges()
        save("blowfish.ods", "calc8", True)
        doc.close(True)
        try:
            desktop.terminate()
        except Exception:
            pass  # the bridge goes down with the office
    finally:
        try:
            office.wait(timeout=60)
        except subprocess.TimeoutExpired:
            office.kill()


main()
