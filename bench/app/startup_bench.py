#!/usr/bin/python3
"""Start-up benchmark of the whole program with large libraries.

Seeds a fresh installation root, fills the system library with about 50,000
nodes (three resource boxes) and the administrator's material box with about
10,000 nodes, then starts Tendrix several times with
TENDRIX_BENCH_EXIT_AFTER_START=1: the administrator (who has no password in a
new root) is logged in without the dialog and the program ends as soon as its
main window has been painted, saving nothing. Each run is timed as a whole
process, from exec to exit.

    bench/app/startup_bench.py [--build build-dir] [--runs N] [--display :99]

Without --display the offscreen platform is used; with it, the given X
display (e.g. an Xvfb).
"""
import argparse
import os
import resource
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time


def node(name, level, node_type=0, node_id=0, file_kind=0):
    return ('<Node name="%s" NodeID="%d" NodeLevel="%d" NodeType="%d" FileKind="%d" '
            'Finished="false" PageBreak="false" Shared="false">' % (name, node_id, level, node_type, file_kind))


def tree_markup(lib_id, box_id, shape, prefix):
    """Node markup (whole tree) with `shape` = children per level; leaves are file nodes."""
    out = ['\r\n<Tree BidLibID="%d" BidBoxID="%d">' % (lib_id, box_id)]
    count = 0

    def add(depth, path):
        nonlocal count
        for i in range(shape[depth]):
            count += 1
            indent = '  ' * (depth + 1)
            leaf = depth == len(shape) - 1
            label = '%s%s.%d' % (prefix, path, i + 1)
            if leaf:
                out.append('\r\n' + indent + node('附件' + label, depth, 1, 100000 + count, 0))
            else:
                out.append('\r\n' + indent + node('第' + label + '节 施工方案与技术措施', depth + 1))
                add(depth + 1, path + '.%d' % (i + 1))
            out.append('\r\n' + indent + '</Node>')

    add(0, '')
    out.append('\r\n</Tree>')
    return ''.join(out).encode('gb18030'), count


def fill(root):
    data = os.path.join(root, 'Data')
    sys_db = sqlite3.connect(os.path.join(data, 'Bid_SysLib.db'))
    total_sys = 0
    boxes = sys_db.execute("SELECT BoxID FROM Res_BoxLX WHERE Name IN ('技术标','商务标','资格审查') ORDER BY BoxID").fetchall()
    for (box_id,) in boxes:
        markup, count = tree_markup(0, box_id, [20, 8, 10, 10], 'S%d-' % box_id)
        sys_db.execute('UPDATE Res_BoxLX SET StructData = ? WHERE BoxID = ?', (markup, box_id))
        total_sys += count
    sys_db.commit()
    sys_db.close()

    user_db = sqlite3.connect(os.path.join(data, 'Bid_UserLib.db'))
    markup, total_user = tree_markup(1, 2, [12, 8, 10, 10], 'U')
    user_db.execute("UPDATE Sys_UserBox SET StructData = ? WHERE BoxID = 2 AND UserID = "
                    "(SELECT UserID FROM SYS_BidUser WHERE IsSys = 1 ORDER BY UserID LIMIT 1)", (markup,))
    user_db.commit()
    user_db.close()
    return total_sys, total_user


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', default=os.path.join(here, '..', '..', 'build'))
    parser.add_argument('--runs', type=int, default=7)
    parser.add_argument('--display')
    args = parser.parse_args()

    program = os.path.join(args.build, 'bin', 'Tendrix')
    env = dict(os.environ)
    env['TENDRIX_SHARE'] = os.path.join(args.build, 'share', 'tendrix')
    env['TENDRIX_BENCH_EXIT_AFTER_START'] = '1'
    if args.display:
        env['DISPLAY'] = args.display
        env.pop('QT_QPA_PLATFORM', None)
    else:
        env['QT_QPA_PLATFORM'] = 'offscreen'

    root = tempfile.mkdtemp(prefix='tendrix-bench-')
    try:
        env['TENDRIX_HOME'] = root
        # The first start sets the root up from the shipped defaults.
        subprocess.run([program], env=env, check=True, stderr=subprocess.DEVNULL)
        total_sys, total_user = fill(root)
        print('system library: %d nodes, user library: %d nodes' % (total_sys, total_user))
        times = []
        cpu = []
        for _ in range(args.runs):
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            start = time.perf_counter()
            subprocess.run([program], env=env, check=True, stderr=subprocess.DEVNULL)
            times.append(time.perf_counter() - start)
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            cpu.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
        print('start-up to the shown main window and exit, %d runs: median %.3f s, min %.3f s, max %.3f s'
              % (len(times), statistics.median(times), min(times), max(times)))
        print('processor time of a run (user + system): median %.3f s; load average before: %.1f'
              % (statistics.median(cpu), os.getloadavg()[0]))
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
