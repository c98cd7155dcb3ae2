#!/usr/bin/python3
# Bridge between Tendrix and one headless LibreOffice process.
#
# Tendrix starts LibreOffice itself (with a private profile and
# --accept=pipe,name=NAME;urp;) and then this script, which connects to it
# over UNO and carries out jobs. Tendrix writes one JSON object per line on
# our stdin and reads one JSON object per line from our stdout:
#
#   -> {"id": 1, "op": "convert", "input": PATH, "output": PATH, "filter": NAME, "password": TEXT?}
#   -> {"id": 2, "op": "finish", "input": PATH, "output": PATH, "pdf": PATH?, "pages": PATH?, "password": TEXT?}
#      ("pages": where to write {"tocs": [[page text of each entry], ...]} of the updated tables of contents)
#   -> {"id": 3, "op": "ping"}       (asks LibreOffice something, to see that it answers)
#   -> {"id": 4, "op": "quit"}
#   <- {"id": 1, "ok": true} | {"id": 1, "ok": false, "code": "load"|"store"|"error", "error": TEXT}
#
# At start one line is written first: {"event": "ready", "version": TEXT} or
# {"event": "fatal", "code": "no-uno"|"connect", "error": TEXT}.
# When our stdin or stdout closes (Tendrix ended), LibreOffice is told to
# terminate and, when it does not, its process group is killed.
#
# Documents are loaded hidden, read-only, with macros never run and links never
# updated. Passwords are used for loading only and never written anywhere.

import json
import re
import os
import signal
import sys
import time


class ParentGone(BaseException):
    pass


def emit(obj):
    try:
        sys.stdout.write(json.dumps(obj, ensure_ascii=True) + "\n")
        sys.stdout.flush()
    except (BrokenPipeError, OSError, ValueError):
        raise ParentGone()


def arg(name, default=None):
    if name in sys.argv:
        i = sys.argv.index(name)
        if i + 1 < len(sys.argv):
            return sys.argv[i + 1]
    return default


try:
    import uno
    from com.sun.star.beans import PropertyValue
except Exception as e:  # python3-uno missing
    emit({"event": "fatal", "code": "no-uno", "error": str(e)})
    sys.exit(2)


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def pdf_pages(path):
    """The number of pages of a PDF that LibreOffice wrote (its page objects)."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return 0
    return len(re.findall(rb"/Type\s*/Page(?![A-Za-z])", data))


def url(path):
    return uno.systemPathToFileUrl(os.path.abspath(path))


class Bridge:
    def __init__(self, pipe, group):
        self.pipe = pipe
        self.group = group
        self.ctx = None
        self.desktop = None

    def connect(self, timeout):
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            try:
                self.ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe)
                self.desktop = self.ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", self.ctx)
                return None
            except Exception as e:
                last = e
                time.sleep(0.1)
        return str(last) if last else "timeout"

    def version(self):
        try:
            provider = self.ctx.ServiceManager.createInstanceWithContext(
                "com.sun.star.configuration.ConfigurationProvider", self.ctx)
            access = provider.createInstanceWithArguments(
                "com.sun.star.configuration.ConfigurationAccess",
                (prop("nodepath", "/org.openoffice.Setup/Product"),))
            return access.getByName("ooSetupVersionAboutBox")
        except Exception:
            return ""

    def load(self, path, password):
        props = [prop("Hidden", True), prop("ReadOnly", True),
                 prop("MacroExecutionMode", 0),  # never run macros
                 prop("UpdateDocMode", 0)]       # never update links
        if password:
            props.append(prop("Password", password))
        doc = self.desktop.loadComponentFromURL(url(path), "_blank", 0, tuple(props))
        if doc is None:
            raise LoadError("the document could not be loaded")
        return doc

    def convert(self, req):
        doc = self.load(req["input"], req.get("password"))
        try:
            self.store(doc, req["output"], req["filter"])
        finally:
            doc.close(True)

    def finish(self, req):
        doc = self.load(req["input"], req.get("password"))
        try:
            # Update twice: a table of contents that grows can move the pages it lists.
            for _ in range(2):
                indexes = doc.getDocumentIndexes()
                for i in range(indexes.getCount()):
                    indexes.getByIndex(i).update()
                doc.getTextFields().refresh()
            if req.get("pages"):
                self.write_pages(doc, req["pages"])
            self.store(doc, req["output"], "MS Word 2007 XML")
            if req.get("pdf"):
                self.store(doc, req["pdf"], "writer_pdf_Export")
                if self.fix_page_count(doc, pdf_pages(req["pdf"])):
                    self.store(doc, req["pdf"], "writer_pdf_Export")
        finally:
            doc.close(True)

    def fix_page_count(self, doc, printed):
        """Writes `printed` in place of the page-count fields that say otherwise.

        Where a section restarts its page numbers at an odd number on an even
        page, LibreOffice inserts a blank page of its own. It leaves that page
        out of the PDF and Word never has it, yet counts it in the number of
        pages, so "共 N 页" would name pages the reader never sees. The PDF
        only; the document keeps its fields. True when a field was replaced."""
        if printed <= 0:
            return False
        fields = []
        enum = doc.getTextFields().createEnumeration()
        while enum.hasMoreElements():
            field = enum.nextElement()
            if not field.supportsService("com.sun.star.text.textfield.PageCount"):
                continue
            shown = field.getPresentation(False).strip()
            if shown.isdigit() and int(shown) != printed:
                fields.append(field)
        for field in fields:
            anchor = field.getAnchor()
            anchor.getText().insertString(anchor, str(printed), True)
        return bool(fields)

    def write_pages(self, doc, path):
        # The page number of each entry of each table of contents, in order,
        # as this layout shows it: the text after the entry's last tab.
        tocs = []
        indexes = doc.getDocumentIndexes()
        for i in range(indexes.getCount()):
            index = indexes.getByIndex(i)
            if not index.supportsService("com.sun.star.text.ContentIndex"):
                continue
            pages = []
            for line in index.getAnchor().getString().splitlines():
                if "\t" in line:
                    pages.append(line.rsplit("\t", 1)[1].strip())
            tocs.append(pages)
        with open(path, "w", encoding="utf-8") as f:
            json.dump({"tocs": tocs}, f)

    def store(self, doc, path, filter_name):
        props = [prop("FilterName", filter_name), prop("Overwrite", True)]
        if filter_name.endswith("_pdf_Export"):
            # Every font in the file, the headings as the PDF's bookmarks, no comments.
            data = (prop("EmbedStandardFonts", True), prop("ExportBookmarks", True),
                    prop("ExportNotes", False), prop("ExportNotesInMargin", False))
            props.append(prop("FilterData", uno.Any("[]com.sun.star.beans.PropertyValue", data)))
        try:
            # Through invoke, so that the filter data keeps its type on its way in.
            uno.invoke(doc, "storeToURL", (url(path), tuple(props)))
        except Exception as e:
            raise StoreError(str(e))

    def shutdown(self):
        try:
            if self.desktop is not None:
                self.desktop.terminate()
        except Exception:
            pass

    def kill_group(self):
        """Ends LibreOffice: gently, then after a few seconds by force."""
        self.shutdown()
        if not self.group:
            return
        for _ in range(30):
            try:
                os.killpg(self.group, 0)
            except Exception:
                return
            time.sleep(0.1)
        try:
            os.killpg(self.group, signal.SIGKILL)
        except Exception:
            pass


class LoadError(Exception):
    pass


class StoreError(Exception):
    pass


def main():
    pipe = arg("--pipe")
    group = int(arg("--group", "0"))
    timeout = float(arg("--connect-timeout", "60"))
    bridge = Bridge(pipe, group)
    failure = bridge.connect(timeout)
    if failure is not None:
        emit({"event": "fatal", "code": "connect", "error": failure})
        return 3
    try:
        if serve(bridge):
            return 0  # told to quit: Tendrix waits for LibreOffice to end
    except ParentGone:
        pass
    # Tendrix has ended (our stdin or stdout closed): do not leave LibreOffice behind.
    bridge.kill_group()
    return 0


def serve(bridge):
    """Answers requests until told to quit (True) or until stdin ends (False)."""
    emit({"event": "ready", "version": bridge.version()})
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        try:
            req = json.loads(line)
        except ValueError:
            emit({"id": None, "ok": False, "code": "error", "error": "bad request"})
            continue
        rid = req.get("id")
        op = req.get("op")
        if op == "quit":
            bridge.shutdown()
            emit({"id": rid, "ok": True})
            return True
        try:
            if op == "convert":
                bridge.convert(req)
            elif op == "finish":
                bridge.finish(req)
            elif op == "ping":
                bridge.desktop.getFrames().getCount()  # answers only when LibreOffice does
            else:
                raise ValueError("unknown operation %r" % op)
            emit({"id": rid, "ok": True})
        except LoadError as e:
            emit({"id": rid, "ok": False, "code": "load", "error": str(e)})
        except StoreError as e:
            emit({"id": rid, "ok": False, "code": "store", "error": str(e)})
        except Exception as e:
            code = "load" if type(e).__name__.split(".")[-1] in ("IllegalArgumentException", "IOException") else "error"
            emit({"id": rid, "ok": False, "code": code, "error": "%s: %s" % (type(e).__name__, e)})
        req = None
    return False


if __name__ == "__main__":
    sys.exit(main())
