"""The type stub kyrin.pyi names what the module has, and everything public has a docstring."""
import ast
import inspect
import os

import kyrin

STUB = os.path.join(os.path.dirname(kyrin.__file__), "kyrin.pyi")


def stub_names():
    tree = ast.parse(open(STUB).read())
    names, members = set(), {}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            names.add(node.name)
            members[node.name] = {
                getattr(n, "name", None) or getattr(getattr(n, "target", None), "id", None) for n in node.body
            } - {None}
        elif isinstance(node, ast.FunctionDef):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
    return {n for n in names if not n.startswith("_") or n == "__version__"}, members


def public(names):
    return {n for n in names if not n.startswith("_")}


def test_the_stub_names_every_public_name_and_no_other():
    names, members = stub_names()
    assert names == public(dir(kyrin)) | {"__version__"}
    for cls in (kyrin.Reading, kyrin.RegisterInfo, kyrin.Sensor, kyrin.CaptureSummary, kyrin.Capture,
                kyrin.Datalog, kyrin.CurveReading, kyrin.ProfileDifference, kyrin.ProfileComparison,
                kyrin.ProfileLoadResult):
        assert public(members[cls.__name__]) == public(dir(cls)), cls.__name__


def test_everything_public_has_a_docstring():
    assert kyrin.__doc__
    for name in public(dir(kyrin)):
        obj = getattr(kyrin, name)
        assert obj.__doc__, name
        if inspect.isclass(obj) and not issubclass(obj, BaseException):
            for member in public(dir(obj)):
                if callable(getattr(obj, member)):
                    assert getattr(obj, member).__doc__, f"{name}.{member}"
