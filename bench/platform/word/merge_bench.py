# Merging node documents side by side: tendrix-cli docx merge, Debian's
# python3-docxcompose and LibreOffice (insertDocumentFromURL over UNO), on
# the same inputs in one run. Reports time, CPU, peak memory, output size and
# what each output kept (sections, each input's header, pictures).
#   /usr/bin/python3 bench/platform/word/merge_bench.py --cli build/bin/tendrix-cli [--count 100] [--runs 3]
import argparse, os, shutil, statistics, subprocess, sys, tempfile, textwrap, time

HERE = os.path.dirname(os.path.abspath(__file__))
PY = '/usr/bin/python3'

DOCXCOMPOSE = textwrap.dedent('''
    import sys
    from docx import Document
    from docxcompose.composer import Composer
    out, inputs = sys.argv[1], sys.argv[2:]
    composer = Composer(Document(inputs[0]))
    for f in inputs[1:]:
        composer.append(Document(f))
    composer.save(out)
''')

LIBREOFFICE = textwrap.dedent('''
    # Started LibreOffice first (not timed), then: load the first input, each
    # further input inserted at the end on a new page, saved as DOCX.
    import os, subprocess, sys, time, uno
    from com.sun.star.beans import PropertyValue
    out, profile, inputs = sys.argv[1], sys.argv[2], sys.argv[3:]
    pipe = 'tendrixbench%d' % os.getpid()
    office = subprocess.Popen(['soffice', '-env:UserInstallation=file://' + profile, '--headless', '--invisible',
                               '--norestore', '--accept=pipe,name=%s;urp;' % pipe],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    started = time.time()
    resolver = uno.getComponentContext().ServiceManager.createInstanceWithContext(
        'com.sun.star.bridge.UnoUrlResolver', uno.getComponentContext())
    while True:
        try:
            context = resolver.resolve('uno:pipe,name=%s;urp;StarOffice.ComponentContext' % pipe)
            break
        except Exception:
            if time.time() - started > 120:
                raise
            time.sleep(0.1)
    desktop = context.ServiceManager.createInstanceWithContext('com.sun.star.frame.Desktop', context)
    def prop(name, value):
        p = PropertyValue(); p.Name = name; p.Value = value
        return p
    startup = time.time() - started
    t0 = time.time()
    doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(inputs[0]), '_blank', 0, (prop('Hidden', True),))
    text = doc.getText()
    cursor = text.createTextCursor()
    from com.sun.star.text.ControlCharacter import PARAGRAPH_BREAK
    from com.sun.star.style.BreakType import PAGE_BEFORE
    for f in inputs[1:]:
        cursor.gotoEnd(False)
        text.insertControlCharacter(cursor, PARAGRAPH_BREAK, False)
        cursor.BreakType = PAGE_BEFORE
        cursor.insertDocumentFromURL(uno.systemPathToFileUrl(f), ())
    doc.storeToURL(uno.systemPathToFileUrl(out), (prop('FilterName', 'MS Word 2007 XML'),))
    doc.close(True)
    merge = time.time() - t0
    # The office runs in a child of the start script: the largest peak of its processes.
    def children(pid):
        out = []
        for d in os.listdir('/proc'):
            if d.isdigit():
                try:
                    with open('/proc/%s/stat' % d) as s:
                        if int(s.read().rsplit(')', 1)[1].split()[1]) == pid:
                            out.append(int(d))
                except OSError:
                    pass
        return out
    peak, todo = 0, [office.pid]
    while todo:
        pid = todo.pop()
        todo += children(pid)
        try:
            with open('/proc/%d/status' % pid) as s:
                peak = max([peak] + [int(l.split()[1]) for l in s if l.startswith('VmHWM')])
        except OSError:
            pass
    try:
        desktop.terminate()
    except Exception:
        pass
    office.wait(60)
    print(startup, merge, peak)
''')

KEPT = textwrap.dedent('''
    import sys, docx
    d = docx.Document(sys.argv[1])
    headers = set()
    for s in d.sections:
        t = ' '.join(p.text for p in s.header.paragraphs).strip()
        if t:
            headers.add(t)
    print(len(d.sections), len(headers), len(d.inline_shapes), sum(1 for p in d.paragraphs if p.text.strip()))
''')


def timed(cmd):
    r = subprocess.run(['/usr/bin/time', '-f', '@@ %e %U %S %M'] + cmd, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit('failed: %s\n%s' % (' '.join(cmd[:3]), r.stderr[-2000:]))
    line = [l for l in r.stderr.splitlines() if l.startswith('@@ ')][-1].split()
    return float(line[1]), float(line[2]) + float(line[3]), int(line[4]), r.stdout


def kept(path):
    r = subprocess.run([PY, '-c', KEPT, path], capture_output=True, text=True, check=True)
    sections, headers, pictures, paragraphs = map(int, r.stdout.split())
    return sections, headers, pictures, paragraphs


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--cli', required=True, help='tendrix-cli')
    ap.add_argument('--docs', help='a folder of node documents (made when not given)')
    ap.add_argument('--count', type=int, default=100)
    ap.add_argument('--runs', type=int, default=3)
    ap.add_argument('--skip-libreoffice', action='store_true')
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix='merge-bench-')
    try:
        docs = args.docs
        if not docs:
            docs = os.path.join(work, 'nodes')
            subprocess.run([PY, os.path.join(HERE, 'make_node_documents.py'), docs, str(args.count)], check=True)
        inputs = sorted(os.path.join(docs, f) for f in os.listdir(docs) if f.endswith('.docx'))[:args.count]
        input_bytes = sum(os.path.getsize(f) for f in inputs)
        print('%d node documents, %.1f MB' % (len(inputs), input_bytes / 1e6))
        results = []

        # Ours: median of the runs; the program's own footprint measured on one small input.
        out = os.path.join(work, 'tendrix.docx')
        runs = [timed([args.cli, 'docx', 'merge', out] + inputs) for _ in range(args.runs)]
        wall = statistics.median(r[0] for r in runs)
        cpu = statistics.median(r[1] for r in runs)
        peak = max(r[2] for r in runs)
        base = timed([args.cli, 'docx', 'merge', os.path.join(work, 'one.docx'), min(inputs, key=os.path.getsize)])[2]
        check = subprocess.run([args.cli, 'docx', 'check', out], capture_output=True, text=True)
        results.append(('tendrix-cli docx merge', wall, cpu, peak, os.path.getsize(out), kept(out), check.stdout.strip()))

        # python3-docxcompose.
        script = os.path.join(work, 'compose.py')
        open(script, 'w').write(DOCXCOMPOSE)
        out = os.path.join(work, 'docxcompose.docx')
        runs = [timed([PY, script, out] + inputs) for _ in range(max(1, args.runs - 1))]
        results.append(('python3-docxcompose', statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs),
                        max(r[2] for r in runs), os.path.getsize(out), kept(out), ''))

        # LibreOffice: the merge itself, LibreOffice already running.
        lo = None
        if not args.skip_libreoffice and shutil.which('soffice'):
            script = os.path.join(work, 'lo.py')
            open(script, 'w').write(LIBREOFFICE)
            out = os.path.join(work, 'libreoffice.docx')
            r = subprocess.run([PY, script, out, os.path.join(work, 'lo-profile')] + inputs, capture_output=True, text=True)
            if r.returncode == 0:
                startup, merge, lopeak = r.stdout.split()
                lo = float(startup)
                results.append(('LibreOffice (running)', float(merge), float(merge), int(lopeak), os.path.getsize(out), kept(out), ''))
            else:
                print('LibreOffice merge failed:', r.stderr[-1000:])

        ours = results[0]
        print()
        print('%-24s %8s %8s %10s %9s %9s %8s %8s %9s' % ('', 'wall s', 'cpu s', 'peak MB', 'out MB', 'sections', 'headers',
                                                         'pictures', 'x slower'))
        for name, w, c, p, size, (sections, headers, pictures, _), _ in results:
            print('%-24s %8.2f %8.2f %10.1f %9.2f %9d %8d %8d %9.1f' % (name, w, c, p / 1024, size / 1e6, sections, headers,
                                                                         pictures, w / ours[1]))
        if lo is not None:
            print('(LibreOffice start-up, not counted above: %.1f s)' % lo)
        print()
        print('tendrix-cli: process alone %.1f MB; growth while merging %.1f MB = %.2f x the output (%.2f x with the process)'
              % (base / 1024, (ours[3] - base) / 1024, (ours[3] - base) * 1024 / ours[4], ours[3] * 1024 / ours[4]))
        print('tendrix-cli check:', ours[6])
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
