"""Memory of a process tree, for the benchmarks that compare Zorvel with a bare browser view."""


def tree_pids(pid):
    """A process and all its descendants (the browser's helper processes)."""
    pids, frontier = {pid}, [pid]
    while frontier:
        parent = frontier.pop()
        try:
            with open(f"/proc/{parent}/task/{parent}/children") as children:
                kids = [int(k) for k in children.read().split()]
        except OSError:
            kids = []
        frontier += kids
        pids.update(kids)
    return pids


def tree_kib(pid, field):
    """One smaps_rollup field (Pss, Pss_Anon ...) summed over a process tree, in KiB."""
    total = 0
    for p in tree_pids(pid):
        try:
            with open(f"/proc/{p}/smaps_rollup") as rollup:
                total += sum(int(line.split()[1]) for line in rollup if line.startswith(field + ":"))
        except OSError:
            pass  # the process ended meanwhile
    return total


def tree_pss_kib(pid):
    """PSS of a process tree, in KiB: it shares library pages with every process that maps them."""
    return tree_kib(pid, "Pss")


def tree_anon_pss_kib(pid):
    """The anonymous part of a process tree's PSS (heaps, scripts, surfaces), in KiB: shared only
    within the tree, so other programs running beside it do not change it."""
    return tree_kib(pid, "Pss_Anon")
