"""Text forms as soronea-dump writes them, for the scripts that hold its output against
another reader's."""


def number_text(x):
    """A finite number: 15 significant digits, trailing zeros dropped, exponent form
    below 1E-4 and from 1E+15 up."""
    if x == 0:
        return "0"
    mantissa, exp = ("%.14e" % x).split("e")
    exponent = int(exp)
    negative = mantissa.startswith("-")
    digits = mantissa.lstrip("-").replace(".", "").rstrip("0") or "0"
    out = "-" if negative else ""
    if exponent < -4 or exponent >= 15:
        out += digits[0] + ("." + digits[1:] if len(digits) > 1 else "")
        return out + "E%s%02d" % ("-" if exponent < 0 else "+", abs(exponent))
    if exponent < 0:
        return out + "0." + "0" * (-exponent - 1) + digits
    if len(digits) <= exponent + 1:
        return out + digits + "0" * (exponent + 1 - len(digits))
    return out + digits[:exponent + 1] + "." + digits[exponent + 1:]


def time_text(seconds):
    """h:mm:ss of a count of seconds into the day."""
    return "%d:%02d:%02d" % (seconds // 3600, seconds // 60 % 60, seconds % 60)
