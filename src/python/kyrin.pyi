"""The Kyrin27125 / Kyrin27120 sensor from Python: registers, every-sample capture into numpy,
datalog files and their noise analysis."""

from types import TracebackType
from typing import Iterator, Literal, Optional, Sequence, Type, Union

import numpy as np
import numpy.typing as npt

__version__: str

class KyrinError(Exception): ...
class AdapterError(KyrinError): ...
class UnknownRegister(KyrinError, LookupError): ...

class Reading:
    name: str
    raw: int
    value: int
    scaled: float
    new_data: bool
    unit: str

class CaptureSummary:
    kept: int
    missed: int
    repeated: int
    mean_rate: float
    rate_spread: float
    period: float
    interrupted: bool

class Capture(Iterator[npt.NDArray[np.void]]):
    summary: CaptureSummary
    def __iter__(self) -> Capture: ...
    def __next__(self) -> npt.NDArray[np.void]: ...

_Channels = Union[str, Sequence[str], None]

class RegisterInfo:
    index: int
    name: str
    label: str
    address: int
    bytes: int
    width: int
    signed: bool
    scale: float
    offset: float
    readable: bool
    writable: bool
    error_flag: bool
    new_data_flag: bool
    hidden: bool
    unit: str
    def decode(self, word: int) -> Reading: ...

class Sensor:
    closed: bool
    def read(self, name: str) -> Reading: ...
    def write(self, name: str, word: int) -> Optional[Reading]: ...
    def registers(self) -> list[RegisterInfo]: ...
    def listing(self) -> str: ...
    def flash(self) -> None: ...
    def capture(
        self,
        samples: Optional[int] = None,
        seconds: Optional[float] = None,
        channels: _Channels = None,
        every_sample: bool = True,
    ) -> tuple[npt.NDArray[np.void], CaptureSummary]: ...
    def capture_iter(
        self,
        chunk: int = 4096,
        samples: Optional[int] = None,
        seconds: Optional[float] = None,
        channels: _Channels = None,
        every_sample: bool = True,
    ) -> Capture: ...
    def close(self) -> None: ...
    def __enter__(self) -> Sensor: ...
    def __exit__(
        self,
        exc_type: Optional[Type[BaseException]],
        exc: Optional[BaseException],
        tb: Optional[TracebackType],
    ) -> bool: ...

def open(
    adapter: Literal["parallel", "usb"] = "parallel",
    simulate: bool = False,
    address: int = 0x378,
    card: int = 0,
    device: int = 27125,
) -> Sensor: ...
